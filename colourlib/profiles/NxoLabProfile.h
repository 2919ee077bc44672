// The Lab identity profile "Lab-Profile.icc": an abstract-class ('spac')
// version 2.4 profile from 'Lab ' to 'Lab ' whose A2B0 and B2A0 lut16 tags
// map every Lab colour to itself. It is kept in the library's data folder
// (foundation/NxoDataFolder.h) and made once.
#pragma once

#include "profiles/NxoProfile.h"

#include <cstddef>

constexpr const char* nxoLabProfileName = "Lab-Profile.icc";
constexpr std::size_t nxoLabProfilePathSize = 1024;

// The profile's path into buffer (1024 bytes). A file already there is used
// when it is such a profile (class, spaces, both lut16 tags of three
// channels each way); anything else there is replaced. 20003 for a null
// buffer; the data folder's codes; the creation and write codes.
NxoErr nxoMakeLabProfile(char* buffer);
// 1 when the file at path is a usable Lab identity profile.
int nxoIsLabProfile(const char* path);
