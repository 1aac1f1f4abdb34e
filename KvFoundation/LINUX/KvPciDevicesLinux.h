#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Mirtavel
{
// A display controller of the PCI bus, as the graphics adapter list shows it.
struct KvPciDisplayDevice {
    std::string name; // "<vendor> <device>" from pci.ids; "" without the database or the vendor in it
    std::string vendorID; // "10de"
    std::string deviceID; // "a20"
    int64_t videoMemory = 0; // amdgpu's dedicated memory; 0 where the driver does not tell
};

// The devices of class 0x03 under <root>/sys/bus/pci/devices in address order, named from
// <root>/usr/share/misc/pci.ids. False when the devices folder cannot be listed.
bool KvListDisplayDevices(const std::string &root, std::vector<KvPciDisplayDevice> *devices);
} // namespace Mirtavel
