// bench_kvjson: JSON through the library against plain jsoncpp on one generated 10 MB document, and the
// cost per element of walking an array with GetArrayObject at 10,000 and 100,000 elements.
#include "KvBench.h"

#include <Mirtavel/IKvJsonReader.h>
#include <Mirtavel/IKvJsonValue.h>

#include <json/json.h>

#include <cstdio>
#include <random>
#include <string>

using namespace Mirtavel;

namespace
{
// A deterministic document of about targetBytes of text: records of mixed kinds in one array.
std::string makeDocument(size_t targetBytes)
{
    // The fixed seed keeps the document the same from run to run.
    std::mt19937 random(17);
    Json::Value root(Json::objectValue);
    root["product"] = "Quorix Lokvista";
    Json::Value &items = root["items"] = Json::Value(Json::arrayValue);
    const Json::StreamWriterBuilder builder;
    size_t approx = 0;
    for (int i = 0; approx < targetBytes; ++i) {
        Json::Value item(Json::objectValue);
        item["id"] = i;
        // The shift takes 32-bit draws up to 40 bits, so the document also holds integers too
        // large for an int.
        item["size"] = Json::UInt64(random()) << 8;
        // Dividing by 2 to the 32nd gives a fraction from 0 up to but not including 1.
        item["ratio"] = double(random()) / 4294967296.0;
        item["path"] = "/home/user/Pictures/" + std::to_string(random()) + "/IMG_" + std::to_string(i) + ".jpg";
        item["selected"] = (i % 3) == 0;
        Json::Value &tags = item["tags"] = Json::Value(Json::arrayValue);
        tags.append("photo");
        tags.append(i % 7);
        items.append(std::move(item));
        // Measuring means writing out the whole document, so it is done once per 1000 records.
        // approx stays 0 until then, and the text can pass targetBytes by up to about a thousand
        // records.
        if (i % 1000 == 999)
            approx = Json::writeString(builder, root).size();
    }
    return Json::writeString(builder, root);
}

// Built with jsoncpp but parsed by the library, so the walk in perElement runs on the library's
// own values.
std::shared_ptr<IKvJsonValue> makeArray(int count)
{
    Json::Value root(Json::objectValue);
    Json::Value &items = root["items"] = Json::Value(Json::arrayValue);
    for (int i = 0; i < count; ++i) {
        Json::Value item(Json::objectValue);
        item["id"] = i;
        item["name"] = "entry" + std::to_string(i);
        items.append(std::move(item));
    }
    return IKvJsonReader::ReadJsonString(Json::writeString(Json::StreamWriterBuilder(), root), nullptr);
}

// Median seconds of five full walks, divided by count. The array is looked up by name for each
// element, and that is part of the cost measured. count must not exceed the array's length.
double perElement(const std::shared_ptr<IKvJsonValue> &document, int count)
{
    std::vector<double> rounds;
    for (int round = 0; round < 5; ++round) {
        rounds.push_back(KvBench::seconds([&] {
            long sum = 0;
            for (int i = 0; i < count; ++i)
                sum += document->GetArrayObject("items", i)->GetValueInt("id");
            // Without a use of sum the compiler could drop work from the loop.
            KvBench::keep(sum);
        }));
    }
    return KvBench::median(rounds) / count;
}
} // namespace

int main()
{
    const std::string text = makeDocument(10 * 1000 * 1000);
    std::printf("document %.1f MB\n", text.size() / 1e6);

    size_t libraryBytes = 0, plainBytes = 0;
    const auto [library, plain] = KvBench::interleaved(
        7,
        [&] {
            // Reading and writing are timed together, and the size is kept for the check after the
            // rounds.
            const auto value = IKvJsonReader::ReadJsonString(text, nullptr);
            libraryBytes = value->ToJsonString().size();
        },
        [&] {
            const Json::CharReaderBuilder readerBuilder;
            const std::unique_ptr<Json::CharReader> reader(readerBuilder.newCharReader());
            Json::Value root;
            std::string errors;
            reader->parse(text.data(), text.data() + text.size(), &root, &errors);
            plainBytes = Json::writeString(Json::StreamWriterBuilder(), root).size();
        });
    // Both outputs must also be as long as the source text, which jsoncpp's default writer made,
    // so the library has to write the same layout.
    if (libraryBytes != plainBytes || libraryBytes != text.size()) {
        std::fprintf(stderr, "outputs differ: %zu %zu %zu\n", libraryBytes, plainBytes, text.size());
        return 1;
    }
    std::printf(
        "read+write: library %.1f ms, plain jsoncpp %.1f ms (medians of 7, interleaved)\n", library * 1e3, plain * 1e3);
    std::printf("json ratio %.3f\n", library / plain);

    const auto small = makeArray(10000);
    const auto large = makeArray(100000);
    const double smallCost = perElement(small, 10000);
    const double largeCost = perElement(large, 100000);
    std::printf(
        "GetArrayObject per element: %.0f ns at 10,000, %.0f ns at 100,000\n", smallCost * 1e9, largeCost * 1e9);
    // Near 1 when an element costs the same in both arrays. If each access scanned from the start,
    // ten times the elements would push it towards 10.
    std::printf("array walk ratio %.3f\n", largeCost / smallCost);
    return 0;
}
