// Writes a seeded, deterministic tree of files for the benchmarks: the same options give the same
// folders, names, sizes and bytes on every machine, so figures of different runs can be compared.

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
// The defaults quoted in this text are typed by hand and stand again as initialisers in Options,
// so a changed default has to be edited in both places.
const char *const usage = R"(usage: gen_tree --root DIR [options]

Writes a tree of files under DIR (created; it must not exist or be empty).

  --root DIR          where to write the tree (required)
  --files N           ordinary files, duplicate copies included (default 200000)
  --folders N         folders below DIR; each one's parent is an earlier folder picked at random,
                      which gives a random tree about ln(N) levels deep (default 20000)
  --min-size B        smallest ordinary file in bytes (default 100)
  --max-size B        largest ordinary file in bytes (default 20480)
  --dup-share F       share of the ordinary files that are byte-for-byte copies of an earlier file,
                      under the same name in another folder (default 0.1)
  --near-share F      share of the ordinary files that have the size, first and last 4 KiB of an
                      earlier file but differ in one byte in the middle, so only a whole-file hash
                      tells them apart; needs files above 8 KiB to matter (default 0)
  --large N           large files, written after the ordinary ones (default 4)
  --large-size B      size of a large file in bytes (default 67108864)
                      every second large file is a copy of the one before it
  --seed S            seed of the generator (default 1)
  --pictures on|off   off: no file gets a picture suffix (jpg png gif), the rest of the tree is the same
                      (default on)
  --manifest FILE     also write FILE: one line per file, "<content id>\t<size>\t<path>"; copies share
                      the content id of their original (hard links too), near copies get ids of their own
  --home              a tree shaped like a home folder instead of a random one: visible folders
                      (Documents, Pictures, Music, Projects...) beside dot-folders (.cache, .config,
                      .local/share, and a .git/objects with its 256 fan-out folders in every project),
                      about a third of the files under dot-folders and a few dot-files elsewhere, deep
                      chains beside wide folders, empty files, hard links, and many files of a few common
                      sizes with different contents
  --help              this text

Suffixes are spread over images, documents, audio, video and others (jpg png gif txt pdf docx mp3 wav
mp4 mkv bin dat and files without a suffix). Without --home nothing is hidden, nothing is empty and
nothing is a link.
)";

// splitmix64: tiny and fully specified, unlike the standard distributions.
struct Rng {
    // The whole state of the generator: equal values give equal sequences from here on, which is
    // how a file's content can be stored as one number.
    uint64_t state;
    // The state moves on by a fixed odd step and wraps at 2^64; the shifts and multiplications
    // only scramble the returned copy. Every call shifts all later results, so adding, dropping or
    // reordering a draw anywhere changes the tree that a given seed produces.
    uint64_t next()
    {
        uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. For n = 0 it returns 0 without drawing, which also avoids a division by
    // zero.
    uint64_t below(uint64_t n) { return n ? next() % n : 0; }
    // The top 53 bits divided by 2^53, as many as a double holds exactly, so the result can be 0
    // but stays below 1.
    double unit() { return (next() >> 11) * (1.0 / 9007199254740992.0); }
};

// Filled by parse(), which also checks how the values fit together; main() only reads it.
struct Options {
    std::string root;
    uint64_t files = 200000;
    uint64_t folders = 20000;
    uint64_t minSize = 100;
    uint64_t maxSize = 20480;
    double dupShare = 0.1;
    double nearShare = 0.0;
    uint64_t large = 4;
    uint64_t largeSize = 64ull << 20;
    uint64_t seed = 1;
    bool pictures = true;
    std::string manifest;
    bool home = false;
};

// Shares of a home tree's files, beside --dup-share and --near-share.
constexpr double homeLinkShare = 0.02;
constexpr double homeEmptyShare = 0.02;
// Applies only to files that are neither copies, near copies, links nor empty. With the default
// shares those are 0.86 of the ordinary files, so about 0.30 of all of them get a common size.
constexpr double homeCommonSizeShare = 0.35;
constexpr double homeHiddenShare = 0.30; // files placed under dot-folders
// Measured against all draws of homeFolder(), not against the visible ones alone: 0.03 of the
// whole is about 0.043 of the 0.70 that go to visible folders.
constexpr double homeDotFileShare = 0.03; // dot-files among the others

// The plan of one file, made before anything is written. Size, contentSeed and changedByte
// together determine the bytes, so a record copied with these three fields yields an identical
// file. All fields but name and linkOf start out unset and must be filled on every path.
struct FileRecord {
    uint32_t folder;
    uint64_t size;
    uint64_t contentSeed;
    uint64_t contentId;
    // Offset of the one byte that writeContent() flips.
    int64_t changedByte; // -1: none
    std::string name;
    int64_t linkOf = -1; // a hard link of this earlier file, written by link()
};

// Ends the process with status 2 and leaves whatever was already created in place, so a second run
// on the same root is refused until that is removed.
[[noreturn]] void fail(const std::string &message)
{
    std::fprintf(stderr, "gen_tree: %s\n", message.c_str());
    std::exit(2);
}

// The whole text must be a number: a rest such as the "k" in "10k" is refused. strtoull would
// accept a minus sign and wrap the value round, hence the look at the first character.
uint64_t parseCount(const char *text, const char *option)
{
    char *end = nullptr;
    // strtoull reports overflow through errno and does not clear it on success, so an older error
    // would otherwise be taken for a bad value.
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno || !end || *end || text[0] == '-')
        fail(std::string("bad value for ") + option + ": " + text);
    return value;
}

double parseShare(const char *text, const char *option)
{
    char *end = nullptr;
    const double value = std::strtod(text, &end);
    // Written as a negated range test so that NaN, for which every comparison is false, is refused
    // too.
    if (!end || *end || !(value >= 0.0 && value <= 1.0))
        fail(std::string("bad value for ") + option + " (0 to 1): " + text);
    return value;
}

// Options that take no value are handled first, since everything after them consumes the next
// argument. A repeated option overrides the earlier one, and the checks across options wait until
// all have been read.
Options parse(int argc, char **argv)
{
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help") {
            std::fputs(usage, stdout);
            std::exit(0);
        }
        if (a == "--home") {
            o.home = true;
            continue;
        }
        if (i + 1 >= argc)
            fail("missing value for " + a + " (see --help)");
        const char *v = argv[++i];
        if (a == "--root")
            o.root = v;
        else if (a == "--files")
            o.files = parseCount(v, "--files");
        else if (a == "--folders")
            o.folders = parseCount(v, "--folders");
        else if (a == "--min-size")
            o.minSize = parseCount(v, "--min-size");
        else if (a == "--max-size")
            o.maxSize = parseCount(v, "--max-size");
        else if (a == "--dup-share")
            o.dupShare = parseShare(v, "--dup-share");
        else if (a == "--near-share")
            o.nearShare = parseShare(v, "--near-share");
        else if (a == "--large")
            o.large = parseCount(v, "--large");
        else if (a == "--large-size")
            o.largeSize = parseCount(v, "--large-size");
        else if (a == "--seed")
            o.seed = parseCount(v, "--seed");
        else if (a == "--pictures") {
            if (std::strcmp(v, "on") != 0 && std::strcmp(v, "off") != 0)
                fail(std::string("bad value for --pictures (on or off): ") + v);
            o.pictures = std::strcmp(v, "on") == 0;
        } else if (a == "--manifest")
            o.manifest = v;
        else
            fail("unknown option " + a + " (see --help)");
    }
    if (o.root.empty())
        fail("--root is required (see --help)");
    // The size draw subtracts one from the other in unsigned arithmetic, and std::clamp needs the
    // bounds in this order.
    if (o.minSize > o.maxSize)
        fail("--min-size is above --max-size");
    // The shares are consecutive bands of a single draw from 0 to 1 and must fit into it. For
    // example 0.90 and 0.08 pass on their own, but with --home another 0.04 is added and 1.02 is
    // refused.
    if (o.dupShare + o.nearShare + (o.home ? homeLinkShare + homeEmptyShare : 0.0) > 1.0)
        fail("--dup-share and --near-share add up to more than 1 (less the links and empty files of --home)");
    // Folders are referred to by 32-bit index with the root as 0, so the highest index has to fit.
    if (o.folders > 0xFFFFFFFEu)
        fail("too many folders");
    // Paths are built by adding "/" and a name; a lone "/" is kept because stripping it would
    // leave an empty path.
    while (o.root.size() > 1 && o.root.back() == '/')
        o.root.pop_back();
    return o;
}

// Folders are known by their index in the folders list. A parent is always added before its
// children, so its path exists on disk and in the list when a child needs it.
struct Layout {
    std::vector<std::string> folders; // 0 is the root
    std::vector<uint32_t> visible; // --home: folders with no dot-folder on their path
    std::vector<uint32_t> hidden; // --home: folders under a dot-folder, fan-out folders aside
    std::vector<uint32_t> objects; // --home: the .git/objects fan-out folders
    std::vector<bool> underDot; // per folder: a dot-folder is on its path

    // The binary search relies on objects being in ascending order, which holds because
    // addFolder() hands out growing indices and they are appended as they come.
    bool isObjectFolder(uint32_t folder) const { return std::binary_search(objects.begin(), objects.end(), folder); }
    bool isHidden(uint32_t folder, const std::string &name) const
    {
        // The size check covers a layout to which no folder was ever added: underDot is then
        // empty, and the root counts as visible.
        return (folder < underDot.size() && underDot[folder]) || name[0] == '.';
    }
};

// Creates the folder on disk at once and returns its index. A folder that already exists is an
// error as well, so two folders can't share a path.
uint32_t addFolder(Layout &layout, uint32_t parent, const std::string &name)
{
    layout.folders.push_back(layout.folders[parent] + "/" + name);
    if (::mkdir(layout.folders.back().c_str(), 0755) != 0)
        fail("cannot create " + layout.folders.back() + ": " + std::strerror(errno));
    // Being hidden is inherited: a plain "share" below ".local" counts as hidden because its
    // parent does.
    const bool dot = name[0] == '.' || (parent < layout.underDot.size() && layout.underDot[parent]);
    // Keeps underDot in step with folders. In the random tree nobody enters the root, so the first
    // call, with two folders listed, pads one false for it before the new entry goes in.
    layout.underDot.resize(layout.folders.size() - 1, false);
    layout.underDot.push_back(dot);
    return uint32_t(layout.folders.size() - 1);
}

// A home: fixed top folders, a few repositories with their object fan-out, then the rest hung below the
// folder made just before on the same side now and then (deep chains), else below any earlier one (wide).
void makeHomeFolders(Rng &rng, uint64_t count, Layout &l)
{
    // The root's own entry; it counts as visible even when its path contains a dot-folder.
    l.underDot.assign(1, false);
    for (const char *top : { "Documents", "Pictures", "Music", "Videos", "Downloads", "Desktop" })
        l.visible.push_back(addFolder(l, 0, top));
    const uint32_t projects = addFolder(l, 0, "Projects");
    l.visible.push_back(projects);
    for (const char *top : { ".cache", ".config", ".thunderbird" })
        l.hidden.push_back(addFolder(l, 0, top));
    const uint32_t local = addFolder(l, 0, ".local");
    l.hidden.push_back(local);
    l.hidden.push_back(addFolder(l, local, "share"));
    char name[64];
    // Roughly a tenth of the folders go to repositories, at least one: 20000 / 10 / 258 gives 7.
    // Each makes 260 folders, and 12 are fixed, so a home has at least 272 folders even when fewer
    // are asked for.
    const uint64_t repositories = std::max<uint64_t>(1, count / 10 / 258);
    for (uint64_t r = 0; r < repositories; ++r) {
        std::snprintf(name, sizeof(name), "project%03" PRIu64, r);
        const uint32_t project = addFolder(l, projects, name);
        l.visible.push_back(project);
        l.visible.push_back(addFolder(l, project, "src"));
        const uint32_t git = addFolder(l, project, ".git");
        l.hidden.push_back(git);
        // Left out of both the visible and the hidden list, so homeFolder() never puts a file
        // directly in it, only in its fan-out folders.
        const uint32_t objects = addFolder(l, git, "objects");
        for (unsigned x = 0; x < 256; ++x) {
            std::snprintf(name, sizeof(name), "%02x", x);
            l.objects.push_back(addFolder(l, objects, name));
        }
    }
    // The starting points of the two chains: the last repository's src and its .git.
    uint32_t lastVisible = l.visible.back(), lastHidden = l.hidden.back();
    // The list already includes the root, so running i up to and including count gives exactly
    // count folders below it. The loop does nothing when the fixed part has already reached that
    // number.
    for (uint64_t i = l.folders.size(); i <= count; ++i) {
        const bool underDot = rng.unit() < 1.0 / 3;
        std::vector<uint32_t> &side = underDot ? l.hidden : l.visible;
        // Three times in ten the new folder goes below the latest one of its side, which builds
        // depth; otherwise any folder of that side may be the parent, which builds width.
        const uint32_t parent = rng.unit() < 0.3 ? (underDot ? lastHidden : lastVisible) : side[rng.below(side.size())];
        // Now and then a dot-folder among the visible ones (.thumbnails, .venv): all below it is hidden.
        const bool dot = !underDot && rng.unit() < 0.02;
        std::snprintf(name, sizeof(name), "%sd%06" PRIu64, dot ? "." : "", i);
        const uint32_t made = addFolder(l, parent, name);
        (underDot || dot ? l.hidden : l.visible).push_back(made);
        (underDot || dot ? lastHidden : lastVisible) = made;
    }
}

// The folder of a home's next file; dotName (when given) says whether it gets a dot-name of its own.
uint32_t homeFolder(Rng &rng, const Layout &l, bool *dotName)
{
    // One draw settles the side and the dot-name: below 0.30 a hidden folder, from 0.30 to 0.33 a
    // visible folder with a dot-name for the file, above that a visible folder only.
    const double u = rng.unit();
    if (u < homeHiddenShare) {
        // 0.4 of the hidden 0.30, so about 12% of the picks, go to object folders.
        if (!l.objects.empty() && rng.unit() < 0.4)
            return l.objects[rng.below(l.objects.size())];
        return l.hidden[rng.below(l.hidden.size())];
    }
    // Left untouched on the hidden path above, so the caller has to start it at false.
    if (dotName)
        *dotName = u < homeHiddenShare + homeDotFileShare;
    return l.visible[rng.below(l.visible.size())];
}

// Regenerates the bytes from the seed while writing, so no content is kept in memory. O_EXCL makes
// a path planned twice an error instead of an overwrite.
void writeContent(const std::string &path, uint64_t size, uint64_t contentSeed, int64_t changedByte)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("cannot create " + path + ": " + std::strerror(errno));
    // Kept between calls to avoid an allocation per file, which means that this function must not
    // run on two threads at once.
    static std::vector<uint64_t> block(1 << 17); // 1 MiB
    Rng rng { contentSeed };
    uint64_t offset = 0;
    while (offset < size) {
        // Every chunk but the last is a full block and thus a multiple of 8 bytes, so the number
        // sequence runs on across chunks without a gap.
        const uint64_t chunk = std::min<uint64_t>(size - offset, block.size() * sizeof(uint64_t));
        // Rounds up to whole words: a file of 100 bytes takes 13 words, 104 bytes, of which 100
        // are written.
        for (uint64_t i = 0; i < (chunk + 7) / 8; ++i)
            block[i] = rng.next();
        unsigned char *bytes = reinterpret_cast<unsigned char *>(block.data());
        // The offset is within the file, so it must be matched to the chunk that holds it. XOR
        // with a value other than zero is certain to change the byte.
        if (changedByte >= 0 && uint64_t(changedByte) >= offset && uint64_t(changedByte) < offset + chunk)
            bytes[changedByte - offset] ^= 0x5A;
        uint64_t done = 0;
        // write() may take fewer bytes than offered or be interrupted by a signal; both go on from
        // where it stopped.
        while (done < chunk) {
            const ssize_t n = ::write(fd, bytes + done, chunk - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                fail("cannot write " + path + ": " + std::strerror(errno));
            done += uint64_t(n);
        }
        offset += chunk;
    }
    // Some file systems report a failed write only on close.
    if (::close(fd) != 0)
        fail("cannot close " + path + ": " + std::strerror(errno));
}
} // namespace

// Works in two stages. First the folders are made and every file is planned as a FileRecord, with
// all random choices drawn from one generator; then the records are written in order. Later
// records refer to earlier ones by index, so that order matters for hard links.
int main(int argc, char **argv)
{
    const Options o = parse(argc, argv);
    const auto started = std::chrono::steady_clock::now();

    // Makes only the last part of the path; the parent folder must exist.
    if (::mkdir(o.root.c_str(), 0755) != 0 && errno != EEXIST)
        fail("cannot create " + o.root + ": " + std::strerror(errno));
    if (::rmdir(o.root.c_str()) == 0) { // only an empty folder goes; then it is made again
        if (::mkdir(o.root.c_str(), 0755) != 0)
            fail("cannot create " + o.root + ": " + std::strerror(errno));
    } else {
        fail(o.root + " exists and is not empty; give a new folder");
    }

    // Shared by folders, names, sizes and content seeds, so the order of the steps below is part
    // of what a seed means. The bytes of the files come from separate generators, one per content
    // seed.
    Rng rng { o.seed };
    Layout layout;
    layout.folders.push_back(o.root);
    layout.folders.reserve(o.folders + 1);
    char name[64];
    if (o.home) {
        makeHomeFolders(rng, o.folders, layout);
    } else {
        // Folder i hangs below a random earlier one.
        for (uint64_t i = 1; i <= o.folders; ++i) {
            // Picks among 0 to i - 1, so folder 1 is always directly below the root and no cycle
            // can arise.
            const uint64_t parent = rng.below(i);
            std::snprintf(name, sizeof(name), "d%06" PRIu64, i);
            addFolder(layout, uint32_t(parent), name);
        }
    }
    const std::vector<std::string> &folders = layout.folders;

    static const char *const allSuffixes[]
        = { ".jpg", ".png", ".gif", ".txt", ".pdf", ".docx", ".mp3", ".wav", ".mp4", ".mkv", ".bin", ".dat", "" };
    const int pictureSuffixes = 3; // the first ones
    // One draw per name either way, so that without pictures every other choice stays as it was.
    const char *const *suffixes = o.pictures ? allSuffixes : allSuffixes + pictureSuffixes;
    // 13 endings, or 10 without the three picture ones.
    const uint64_t suffixCount = sizeof(allSuffixes) / sizeof(allSuffixes[0]) - (o.pictures ? 0 : pictureSuffixes);
    // A home holds many files of a few sizes (blocks, caches, fixed records) whose contents differ.
    static const uint64_t commonSizes[] = { 512, 1024, 2048, 4096, 8192, 16384 };
    const uint64_t commonCount = sizeof(commonSizes) / sizeof(commonSizes[0]);
    std::vector<FileRecord> files;
    files.reserve(o.files + o.large);
    std::unordered_set<std::string> usedNames; // "<folder>/<name>" of every ordinary file
    uint64_t copies = 0, nearCopies = 0, links = 0, empties = 0, hiddenFiles = 0;
    const uint64_t folderCount = folders.size();
    // Used for copies and links in a home. It gives up after 16 tries and may then return the
    // original's folder, a clash that claimName() settles.
    const auto otherFolder = [&](uint32_t original) {
        uint32_t folder = original;
        for (int tries = 0; folder == original && tries < 16; ++tries)
            folder = homeFolder(rng, layout, nullptr);
        return folder;
    };
    // A copy of a copy may land in its original's folder: then it gets a name of its own.
    const auto claimName = [&](FileRecord &f, uint64_t i) {
        // insert() both tests and reserves the name. If f0000003.txt is taken in that folder, file
        // 12 becomes copy12_f0000003.txt, with the prefix added again until the name is free.
        while (!usedNames.insert(std::to_string(f.folder) + "/" + f.name).second)
            f.name = "copy" + std::to_string(i) + "_" + f.name;
    };
    for (uint64_t i = 0; i < o.files; ++i) {
        // Chooses what the file is by bands laid end to end: copy, near copy, then in a home link
        // and empty, and the rest new content. With the defaults a draw of 0.05 is a copy and 0.11
        // in a home is a link. The first file has nothing to refer to and takes the last branch.
        const double kind = rng.unit();
        FileRecord f;
        bool dotName = false;
        f.folder = o.home ? homeFolder(rng, layout, &dotName) : uint32_t(rng.below(folderCount));
        f.changedByte = -1;
        if (!files.empty() && kind < o.dupShare) {
            const FileRecord &original = files[rng.below(files.size())];
            f = original;
            f.changedByte = original.changedByte;
            // The original may itself be a hard link; its copy must be a file with bytes of its
            // own.
            f.linkOf = -1;
            // Same name, other folder; with a single folder the copy gets a name of its own.
            if (o.home) {
                f.folder = otherFolder(original.folder);
            } else if (folderCount > 1) {
                // Draws from one folder fewer and steps over the original's. With 5 folders and
                // the original in 2, the draws 0, 1, 2, 3 become 0, 1, 3, 4, each equally likely.
                f.folder = uint32_t(rng.below(folderCount - 1));
                if (f.folder >= original.folder)
                    ++f.folder;
            } else {
                f.name = "copy" + std::to_string(i) + "_" + original.name;
            }
            claimName(f, i);
            ++copies;
        } else if (!files.empty() && kind < o.dupShare + o.nearShare) {
            const FileRecord &original = files[rng.below(files.size())];
            f.size = original.size;
            f.contentSeed = original.contentSeed;
            f.contentId = i;
            // With 8193 bytes this is offset 4096, just between the first and the last 4096 bytes.
            // With 8192 it would already be the first byte of the last 4 KiB.
            f.changedByte = int64_t(original.size / 2);
            std::snprintf(name, sizeof(name), "n%07" PRIu64, i);
            f.name = name + std::string(suffixes[rng.below(suffixCount)]);
            ++nearCopies;
        } else if (o.home && !files.empty() && kind < o.dupShare + o.nearShare + homeLinkShare) {
            const uint64_t target = rng.below(files.size());
            const FileRecord &original = files[target];
            f = original;
            // A link to a link is led back to the file it stands for, so the target is always a
            // record with content, and an earlier one, which exists by the time link() runs.
            f.linkOf = original.linkOf >= 0 ? original.linkOf : int64_t(target);
            f.folder = otherFolder(original.folder);
            claimName(f, i);
            ++links;
        } else {
            // The earlier bands were ruled out above, so only the upper end needs testing.
            const bool empty = o.home && kind < o.dupShare + o.nearShare + homeLinkShare + homeEmptyShare;
            if (empty)
                f.size = 0;
            else if (o.home && rng.unit() < homeCommonSizeShare)
                f.size = std::clamp(commonSizes[rng.below(commonCount)], o.minSize, o.maxSize);
            else
                f.size = o.minSize + rng.below(o.maxSize - o.minSize + 1);
            f.contentSeed = rng.next();
            f.contentId = i;
            // The two-digit folder name and the 38 hex digits below make 40 together, the length
            // of a SHA-1 in hex. Such files get no suffix and no dot.
            if (o.home && layout.isObjectFolder(f.folder)) {
                // Named by a hash, as a repository's objects are.
                std::snprintf(name, sizeof(name), "%016" PRIx64 "%016" PRIx64 "%06" PRIx64, rng.next(), rng.next(),
                    rng.below(1u << 24));
                f.name = name;
            } else {
                std::snprintf(name, sizeof(name), "%sf%07" PRIu64, dotName ? "." : "", i);
                f.name = name + std::string(suffixes[rng.below(suffixCount)]);
            }
            empties += empty;
        }
        // True for new content and near copies only, whose id is their own number. Copies and
        // links carry an older id and have already reserved their name in claimName().
        if (f.contentId == i)
            usedNames.insert(std::to_string(f.folder) + "/" + f.name);
        // Comes after the final name is settled, since a "copy" prefix in front of a dot-name
        // makes the file visible again.
        if (o.home && layout.isHidden(f.folder, f.name))
            ++hiddenFiles;
        files.push_back(f);
    }
    for (uint64_t i = 0; i < o.large; ++i) {
        FileRecord f;
        // Drawn from all folders, so in a home a large file may also land in the root or in an
        // objects folder, which homeFolder() never picks.
        f.folder = uint32_t(rng.below(folderCount));
        f.size = o.largeSize;
        f.changedByte = -1;
        std::snprintf(name, sizeof(name), "large%03" PRIu64 ".bin", i);
        f.name = name;
        // Odd numbers copy the record just before: large 1 takes the content and the name
        // large000.bin. On a clash it moves to the next folder, from the last one round to 0, and
        // with a single folder it is renamed instead.
        if (i % 2 == 1) {
            f.contentSeed = files.back().contentSeed;
            f.contentId = files.back().contentId;
            std::snprintf(name, sizeof(name), "large%03" PRIu64 ".bin", i - 1);
            f.name = name;
            if (folderCount > 1 && f.folder == files.back().folder)
                f.folder = uint32_t((f.folder + 1) % folderCount);
            else if (folderCount == 1)
                f.name = "copy_" + f.name;
        } else {
            f.contentSeed = rng.next();
            // Ordinary files use the ids 0 to files - 1, so counting on from there keeps the large
            // ones apart.
            f.contentId = o.files + i;
        }
        if (o.home && layout.isHidden(f.folder, f.name))
            ++hiddenFiles;
        files.push_back(f);
    }

    FILE *manifest = nullptr;
    if (!o.manifest.empty()) {
        manifest = std::fopen(o.manifest.c_str(), "w");
        if (!manifest)
            fail("cannot write " + o.manifest + ": " + std::strerror(errno));
    }
    uint64_t bytes = 0;
    // Records are written in the order they were planned, because link() needs its target to
    // exist.
    for (const FileRecord &f : files) {
        const std::string path = folders[f.folder] + "/" + f.name;
        if (f.linkOf >= 0) {
            const FileRecord &target = files[size_t(f.linkOf)];
            const std::string targetPath = folders[target.folder] + "/" + target.name;
            if (::link(targetPath.c_str(), path.c_str()) != 0)
                fail("cannot link " + path + " to " + targetPath + ": " + std::strerror(errno));
        } else {
            writeContent(path, f.size, f.contentSeed, f.changedByte);
            // Links add nothing here, as they take no content of their own.
            bytes += f.size;
        }
        if (manifest)
            std::fprintf(manifest, "%" PRIu64 "\t%" PRIu64 "\t%s\n", f.contentId, f.size, path.c_str());
    }
    // Buffered lines may reach the disk only now, so a full disk can first show up in this result.
    if (manifest && std::fclose(manifest) != 0)
        fail("cannot write " + o.manifest);

    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    // large / 2 is the number of odd-numbered large files, for example 2 of 5, and the folder
    // count leaves out the root.
    std::printf("gen_tree: %zu files (%" PRIu64 " copies, %" PRIu64 " near copies, %" PRIu64 " hard links, %" PRIu64
                " empty, %" PRIu64 " hidden), %zu folders, %.1f MiB in %.1f s under %s\n",
        files.size(), copies + o.large / 2, nearCopies, links, empties, hiddenFiles, folders.size() - 1,
        bytes / 1048576.0, seconds, o.root.c_str());
    return 0;
}
