#include "Projects/Worldhost/Social/MailSystem.h"

MailSystem* MailSystem::mInstance = nullptr;

MailSystem::MailSystem() { mInstance = this; }

MailSystem::~MailSystem() {
    if (mInstance == this) mInstance = nullptr;
}

MailSystem* MailSystem::getInstance() { return mInstance; }

void MailSystem::clearMail() {}
