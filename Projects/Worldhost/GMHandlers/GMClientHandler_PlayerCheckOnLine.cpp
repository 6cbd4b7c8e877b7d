/*
 * Looks a player up by name in the player set and answers with a snapshot of his account,
 * progress, currencies and times. The lookup and the reads happen in one piece of work under the
 * world lock, and the body is replaced only after the whole record is built.
 */
#include "Projects/Worldhost/GMHandlers/GMClientHandler_PlayerCheckOnLine.h"

#include "Projects/GMClient/GMClientHandlerFactory.h"
#include "Projects/Worldhost/Character/Player.h"
#include "Projects/Worldhost/Character/PlayerSet.h"
#include "Projects/Worldhost/GMHandlers/GMWorldRequest.h"
#include "Projects/Worldhost/Worldhost.h"

namespace {
GMRegisteredCreator<GMClientHandler_PlayerCheckOnLine, GMA_PlayerCheckOnLine>
    GMClientHandlerCreator_GMClientHandler_PlayerCheckOnLine;
}  // namespace

bool GMClientHandler_PlayerCheckOnLine::handle(GMRequest* request, GMClient* client) {
    return GMWorldRequest::serve(
        request, client, GMR_Unknown, GMWorldRequest::kNull,
        [](Worldhost&, GMRequestFields& fields, std::string& body) {
            // Only echoed in the answer; it does not take part in the lookup.
            const Engine::Int32 serverID = fields.getInt("ServerID");
            const std::string name = fields.getText("Name");
            // Checked before the lookup, because a Name of a wrong type reads as empty text.
            if (fields.isWrongType()) return GMR_RequestError;
            // On line or still in memory after going off line.
            PlayerSet* players = PlayerSet::getInstance();
            // A missing player set is treated like an unknown name, so both give GMR_NoPlayer.
            Player* player = players != nullptr ? players->getPlayerByName(name.c_str()) : nullptr;
            // The body is left alone here, so the answer keeps the null that serve was given as
            // its start value.
            if (player == nullptr) return GMR_NoPlayer;
            Json::Value answer(Json::objectValue);
            answer["ServerID"] = serverID;
            // The player pointer is used only inside this work, and the values go into the JSON
            // object before the lock is given back.
            answer["Account"] = player->getAccount();
            answer["Name"] = player->getName();
            answer["Level"] = player->getLevel();
            answer["VipLevel"] = player->getVipLevel();
            answer["GuildName"] = player->getGuildName();
            answer["Exp"] = player->getExperience();
            answer["Money"] = player->getMoney();
            answer["GoldMoney"] = player->getGoldMoney();
            answer["Vitality"] = player->getVitality();
            answer["Energy"] = player->getEnergy();
            answer["Spar"] = player->getSpar();
            answer["CreateTime"] = player->getCreateTime();
            answer["LoginTime"] = player->getLoginTime();
            answer["LogoutTime"] = player->getLogoutTime();
            answer["PlayedTime"] = player->getPlayedTime();
            answer["BattlePoint"] = player->getBattlePoint(true);
            answer["Mute"] = 0;
            answer["Ban"] = 0;
            body = writeGMBody(answer);
            return GMR_Ok;
        });
}
