// The exports of File/storage_burn.so.
#include "storage_burn_device.h"

namespace {

const char* Name() { return "storage_burn"; }
StorageDevice* Create() { return new storage_burn_device; }
// The downcast is unchecked, so only a device that Create returned may be passed in here.
void Destroy(StorageDevice* device) { delete static_cast<storage_burn_device*>(device); }

}  // namespace

STORAGE_DRIVER_EXPORTS(Name, Create, Destroy)
