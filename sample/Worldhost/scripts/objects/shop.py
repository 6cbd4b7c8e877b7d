# Twin of a server-side Shop; it keeps no saved state.
import MShop


class Shop(MShop.ShopProxy):
    def __init__(self):
        MShop.ShopProxy.__init__(self)
