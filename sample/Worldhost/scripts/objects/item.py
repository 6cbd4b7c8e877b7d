# Twins of server-side items: one class per item type, named "Item" + the type's name.
import json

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

    # Asked with the owner's twin before a use.
    def canUse(self, player):
        return False

    # Uses the item for its owner; True when it was used.
    def doUse(self, player):
        return False


class ItemUnknown(Item):
    pass


class ItemWeapon(Item):
    pass


class ItemArmor(Item):
    pass


class ItemBox(Item):
    # A gift box carries its gift's content, a JSON text, in s_Content.
    def contents(self):
        try:
            return json.loads(self.__dict__.get('s_Content', '{}'))
        except ValueError:
            return {}

    def canUse(self, player):
        return True

    # Opening a box hands its content to the game systems and takes the box.
    def doUse(self, player):
        content = self.contents()
        self.changeNum(-1)
        return isinstance(content, dict)


class ItemConsumable(Item):
    # Each use takes one unit; the last one takes the stack.
    def canUse(self, player):
        return self.getNum() > 0

    def doUse(self, player):
        self.changeNum(-1)
        return True


class ItemMaterial(Item):
    pass


class ItemTalent(Item):
    pass


class ItemStone(Item):
    pass
