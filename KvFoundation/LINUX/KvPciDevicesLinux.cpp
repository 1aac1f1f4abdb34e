// Graphics adapters from sysfs: every PCI function whose class is 0x03xxxx (VGA, XGA, 3D or other
// display controller). The names come from the pci.ids database, read once per enumeration up to the
// first class section, and only for the ids that were found.
#include "KvPciDevicesLinux.h"

#include "KvSystemFiles.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <map>
#include <sstream>

namespace Mirtavel
{
namespace
{
    // "0x10de\n" → 0x10de; -1 when it is no hexadecimal number.
    long hexValue(const std::string &text)
    {
        char *end = nullptr;
        const unsigned long value = std::strtoul(text.c_str(), &end, 16);
        if (end == text.c_str() || value > 0xFFFF)
            return -1;
        return static_cast<long>(value);
    }

    std::string hexText(long value)
    {
        if (value < 0)
            return std::string();
        std::ostringstream stream;
        stream << std::hex << value;
        return stream.str();
    }

    // The name a line of pci.ids gives after its four-digit id and two spaces.
    bool idLine(const std::string &line, size_t indent, long *id, std::string *name)
    {
        if (line.size() < indent + 6 || line.compare(indent + 4, 2, "  ") != 0)
            return false;
        *id = hexValue(line.substr(indent, 4));
        *name = line.substr(indent + 6);
        return *id >= 0;
    }

    void nameDevices(const std::string &database, std::vector<KvPciDisplayDevice> *devices,
        const std::vector<std::pair<long, long>> &ids)
    {
        std::string text;
        if (!KvReadSmallFile(database, &text, 16 * 1024 * 1024))
            return;
        std::istringstream file(text);
        // Only the names of the ids asked for are kept: the database lists tens of thousands.
        std::map<long, std::string> vendors;
        std::map<std::pair<long, long>, std::string> names;
        for (const auto &id : ids)
            vendors.emplace(id.first, std::string());
        long vendor = -1;
        std::string line, name;
        while (std::getline(file, line)) {
            if (line.empty() || line[0] == '#')
                continue;
            if (line.compare(0, 2, "C ") == 0)
                break; // the class lists follow the vendors
            long id = -1;
            if (line[0] != '\t') {
                const auto wanted = idLine(line, 0, &id, &name) ? vendors.find(id) : vendors.end();
                vendor = wanted == vendors.end() ? -1 : id;
                if (vendor >= 0)
                    wanted->second = name;
            } else if (vendor >= 0 && line.size() > 1 && line[1] != '\t' && idLine(line, 1, &id, &name)) {
                const auto key = std::make_pair(vendor, id);
                if (std::find(ids.begin(), ids.end(), key) != ids.end())
                    names.emplace(key, name);
            }
        }
        for (size_t i = 0; i < devices->size(); ++i) {
            const auto known = vendors.find(ids[i].first);
            if (known->second.empty())
                continue;
            const auto device = names.find(ids[i]);
            (*devices)[i].name = device == names.end() ? known->second : known->second + " " + device->second;
        }
    }
} // namespace

bool KvListDisplayDevices(const std::string &root, std::vector<KvPciDisplayDevice> *devices)
{
    devices->clear();
    const std::string folder = root + "/sys/bus/pci/devices";
    DIR *listing = ::opendir(folder.c_str());
    if (!listing)
        return false;
    std::vector<std::string> addresses;
    while (const dirent *entry = ::readdir(listing)) {
        if (entry->d_name[0] != '.')
            addresses.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    // "dddd:bb:dd.f" in fixed-width lower-case hexadecimal: text order is address order.
    std::sort(addresses.begin(), addresses.end());

    std::vector<std::pair<long, long>> ids;
    for (const std::string &address : addresses) {
        const std::string device = folder + "/" + address + "/";
        std::string text;
        if (!KvReadSmallFile(device + "class", &text) || text.compare(0, 4, "0x03") != 0)
            continue;
        KvPciDisplayDevice display;
        long vendor = -1, id = -1;
        if (KvReadSmallFile(device + "vendor", &text))
            vendor = hexValue(text);
        if (KvReadSmallFile(device + "device", &text))
            id = hexValue(text);
        display.vendorID = hexText(vendor);
        display.deviceID = hexText(id);
        if (KvReadSmallFile(device + "mem_info_vram_total", &text))
            display.videoMemory = std::max(0LL, std::atoll(text.c_str()));
        devices->push_back(std::move(display));
        ids.emplace_back(vendor, id);
    }
    if (!devices->empty())
        nameDevices(root + "/usr/share/misc/pci.ids", devices, ids);
    return true;
}
} // namespace Mirtavel
