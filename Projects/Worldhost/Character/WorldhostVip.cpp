#include "Projects/Worldhost/Worldhost.h"

// What the world offers the VIP feature: whether VIP experience is shown.

void Worldhost::showVipExperience(bool show) {
    mShowVipExperience = show;
    const int value = show ? 1 : 0;
    for (const auto& entry : mAvaliableClients) {
        GameClient* client = mGameClientSet.getClient(entry.second);
        if (client == nullptr || client->getStatus() == GameClient::S_Disconnected) continue;
        notifyModified(mPlayerSet.getPlayer(client->getPlayerIndex()), MAT_ShowVipExperience, value,
                       value);
    }
}
