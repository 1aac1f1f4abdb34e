// The floors of the walk and of whole-content scans: the plainest parallel walk, with no strings kept, no
// filters and no hand-over (threads as many as the process may use share one queue of folders, list each
// with readdir and count the regular files by fstatat), and with --read the same walk followed by reading
// and hashing every byte of every file (XXH3, 1 MiB reads, the same threads). Plain C++ without Qt, so its
// process starts as fast as a process can.
//
//   floor_walk ROOT... [--repeat N] [--read]
//
// Prints one line per run, then "floor-walk: median S s, ..." or "floor-read: median S s, ...".

// Compiled in, as the program does.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <chrono>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{
struct Walk {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::string> queue;
    int active = 0;
    bool done = false;
    std::vector<std::string> files; // kept only when they are read afterwards
    long long fileCount = 0;
    long long byteCount = 0;
};

void walker(Walk &walk, bool keepPaths)
{
    std::vector<std::string> subfolders;
    std::vector<std::string> files;
    long long count = 0;
    long long bytes = 0;
    for (;;) {
        std::string folder;
        {
            std::unique_lock<std::mutex> lock(walk.mutex);
            walk.wake.wait(lock, [&] { return !walk.queue.empty() || walk.done; });
            if (walk.queue.empty())
                break;
            folder = std::move(walk.queue.front());
            walk.queue.pop_front();
            ++walk.active;
        }
        if (DIR *dir = ::opendir(folder.c_str())) {
            const int fd = ::dirfd(dir);
            while (const dirent *entry = ::readdir(dir)) {
                const char *name = entry->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                    continue;
                struct stat st;
                if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue;
                if (S_ISDIR(st.st_mode)) {
                    subfolders.push_back(folder + '/' + name);
                } else if (S_ISREG(st.st_mode)) {
                    ++count;
                    bytes += st.st_size;
                    if (keepPaths)
                        files.push_back(folder + '/' + name);
                }
            }
            ::closedir(dir);
        }
        std::lock_guard<std::mutex> lock(walk.mutex);
        for (std::string &sub : subfolders)
            walk.queue.push_back(std::move(sub));
        if (!subfolders.empty())
            walk.wake.notify_all();
        subfolders.clear();
        if (--walk.active == 0 && walk.queue.empty()) {
            walk.done = true;
            walk.wake.notify_all();
        }
    }
    std::lock_guard<std::mutex> lock(walk.mutex);
    walk.fileCount += count;
    walk.byteCount += bytes;
    std::move(files.begin(), files.end(), std::back_inserter(walk.files));
}

unsigned long long readAll(const std::vector<std::string> &files, int threads)
{
    std::atomic<size_t> next { 0 };
    std::atomic<unsigned long long> mix { 0 };
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) {
        pool.emplace_back([&] {
            std::vector<char> buffer(1 << 20);
            XXH3_state_t *state = XXH3_createState();
            unsigned long long local = 0;
            for (size_t at = next++; at < files.size(); at = next++) {
                const int fd = ::open(files[at].c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
                if (fd < 0)
                    continue;
                XXH3_64bits_reset(state);
                ssize_t got = 0;
                while ((got = ::read(fd, buffer.data(), buffer.size())) > 0)
                    XXH3_64bits_update(state, buffer.data(), size_t(got));
                ::close(fd);
                local ^= XXH3_64bits_digest(state);
            }
            XXH3_freeState(state);
            mix ^= local;
        });
    }
    for (std::thread &t : pool)
        t.join();
    return mix.load();
}

// The cores this process may run on (taskset narrows them).
int usableCores()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(0, sizeof(set), &set) == 0)
        return std::max(1, CPU_COUNT(&set));
    return std::max(1u, std::thread::hardware_concurrency());
}
} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> roots;
    int repeat = 1;
    bool read = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--read") == 0)
            read = true;
        else if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc)
            repeat = std::max(1, std::atoi(argv[++i]));
        else if (argv[i][0] == '-')
            roots.clear(), repeat = -1;
        else
            roots.push_back(argv[i]);
        if (repeat < 0)
            break;
    }
    if (roots.empty() || repeat < 0) {
        std::fprintf(stderr, "usage: floor_walk ROOT... [--repeat N] [--read]\n");
        return 2;
    }
    const int threads = usableCores();
    std::vector<double> seconds;
    long long files = 0;
    long long bytes = 0;
    unsigned long long mix = 0;
    for (int run = 0; run < repeat; ++run) {
        const auto start = std::chrono::steady_clock::now();
        Walk walk;
        for (const std::string &root : roots)
            walk.queue.push_back(root);
        std::vector<std::thread> pool;
        for (int i = 0; i < threads; ++i)
            pool.emplace_back([&walk, read] { walker(walk, read); });
        for (std::thread &t : pool)
            t.join();
        if (read)
            mix ^= readAll(walk.files, threads);
        files = walk.fileCount;
        bytes = walk.byteCount;
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        std::printf("run %d: %lld files, %.1f MiB, %.3f s\n", run + 1, files, bytes / 1048576.0, seconds.back());
        std::fflush(stdout);
    }
    std::sort(seconds.begin(), seconds.end());
    const double median = seconds[seconds.size() / 2];
    std::printf("%s: median %.3f s, %.0f files/s, %d threads (digest %016llx)\n", read ? "floor-read" : "floor-walk",
        median, files / median, threads, mix);
    return 0;
}
