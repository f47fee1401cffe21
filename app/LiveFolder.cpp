#include "app/LiveFolder.h"

namespace {

// How long changes are gathered before they are applied: a file copied and
// then given its time comes as one change.
constexpr int SettleMilliseconds = 200;

}  // namespace

TLiveFolder::TLiveFolder(const String& folder) : Watch(folder, SettleMilliseconds, FolderCheckSeconds * 1000) {}

TLiveFolder::~TLiveFolder()
{
    Records.reset();
    Made.reset();
}
