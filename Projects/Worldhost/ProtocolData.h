#pragma once

// Records of the game-client protocol, for what needs all of them: packed, little-endian,
// each starting with its one-byte id. Variable parts follow a record's fixed fields in the
// order its length fields give. The sizes are part of the wire format. Each feature's
// records sit in a header of that feature; a handler includes its own.

#include "Projects/Worldhost/Character/CharacterRecords.h"
#include "Projects/Worldhost/Items/ItemRecords.h"
#include "Projects/Worldhost/Links/PaymentRecords.h"
#include "Projects/Worldhost/Login/LoginRecords.h"
#include "Projects/Worldhost/Pets/PetRecords.h"
#include "Projects/Worldhost/Scenes/SceneRecords.h"
#include "Projects/Worldhost/SharedRecords.h"
#include "Projects/Worldhost/Social/SocialRecords.h"
