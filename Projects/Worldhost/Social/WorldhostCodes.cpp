#include "Projects/Worldhost/Worldhost.h"

// The frame's steps of the gift codes and the invitation codes.

void Worldhost::processActiveKey() {}
void Worldhost::processInvitation() {}
