#include "Projects/Worldhost/Worldhost.h"

// What the world offers the VIP feature: whether VIP experience is shown.

void Worldhost::showVipExperience(bool show) {
    mShowVipExperience = show;
    const int value = show ? 1 : 0;
    mAvaliableClients.forEach([&](Engine::Int32, Engine::Int32 slot) {
        GameClient* client = mGameClientSet.getClient(slot);
        if (client == nullptr || client->getStatus() == GameClient::S_Disconnected) return;
        notifyModified(mPlayerSet.getPlayer(client->getPlayerIndex()), MAT_ShowVipExperience, value,
                       value);
    });
}
