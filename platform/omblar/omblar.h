// The update-check library of the calibration program: initialise it with a
// record, then ask it to check for updates. It fetches nothing by itself; every
// call is appended to a call log so that a caller can see what was asked.
#pragma once

#include <cstdint>

extern "C" {

// The initialisation record. Every cell not named here is zero.
struct OmblarInitRecord {
    std::uint32_t size;     // sizeof(OmblarInitRecord)
    const char* appcastUrl; // zero-terminated address of the update feed
    void* context;          // handed back to both callbacks
    bool (*shouldShutdown)(void* context);
    void (*shutdownRequested)(void* context);
    std::uintptr_t parentWindow; // native window handle, or 0
    std::uintptr_t reserved1;
    std::uint32_t languageId; // the user's language, 16 bits
    std::uintptr_t reserved2;
};

enum OmblarResult {
    OMBLAR_OK = 0,
    OMBLAR_ERROR_NULL_RECORD = 1,
    OMBLAR_ERROR_RECORD_SIZE = 2,
    OMBLAR_ERROR_NO_APPCAST = 3,
    OMBLAR_ERROR_BAD_APPCAST = 4,
    OMBLAR_ERROR_NO_CALLBACKS = 5,
    OMBLAR_ERROR_BAD_LANGUAGE = 6,
    OMBLAR_ERROR_RESERVED_SET = 7,
};

// Validates and keeps the record; 0 on success, an OmblarResult otherwise.
int OmblarInitialize(const OmblarInitRecord* record);

// Starts an update check with the record of the last successful
// OmblarInitialize; without one the call is logged and ignored.
void OmblarCheckForUpdates(bool showUserInterface);
}
