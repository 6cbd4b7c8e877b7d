#pragma once

// Default signing key of the channels whose client kit signs the user id itself (Facebook,
// Zantu). A deployment sets its own through the channel's "<Channel>_SignKey" option.
inline constexpr char kDefaultUserSignKey[] = "Gq7#Lm2$Rv9!Tz4&Wk8*Hn3^Bx6%Pd1@Cs5";
static_assert(sizeof(kDefaultUserSignKey) == 36, "the signing key has 35 characters");
