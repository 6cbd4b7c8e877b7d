# Twins of server-side items: one class per item type, named "Item" + the type's name.
import MItem


class Item(MItem.ItemProxy):
    def __init__(self):
        MItem.ItemProxy.__init__(self)
        # Free-form state of the game scripts, saved with the item.
        self.attrs = {}

    def onSave(self):
        return self.attrs

    def onLoad(self, state):
        self.attrs = dict(state)

    def canUse(self, player, role):
        return False

    def doUse(self, player, role):
        return False


class ItemUnknown(Item):
    pass


class ItemWeapon(Item):
    pass


class ItemArmor(Item):
    pass


class ItemBox(Item):
    pass


class ItemConsumable(Item):
    pass


class ItemMaterial(Item):
    pass


class ItemTalent(Item):
    pass


class ItemStone(Item):
    pass
