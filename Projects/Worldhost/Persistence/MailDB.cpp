#include "Projects/Worldhost/Persistence/MailDB.h"

MailDB* MailDB::mInstance = nullptr;

MailDB::MailDB() : DBGateway("MailDB", "mail", kParamBufferSize, kResultBufferSize) {
    mInstance = this;
}

MailDB::~MailDB() {
    shutdown();
    if (mInstance == this) mInstance = nullptr;
}

MailDB* MailDB::getInstance() { return mInstance; }
