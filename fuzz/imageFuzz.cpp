// imageFuzz: checks that the image formats the viewer accepts survive
// damaged files. It writes seed files of every accepted format in several
// layouts, mutates them with a fixed seed (bit flips, byte replacements,
// truncation, duplicated chunks, or a few of these at once) and decodes each
// mutated file in a child process as the viewer's decoder process does
// (the header, then the rows one by one or the whole picture; for a JPEG
// also our own eighth-size decode of the first look), under a time limit. It prints, per format, how many files decoded, failed cleanly,
// crashed (the child died of a signal) or hung (killed at the time limit),
// and keeps every file that crashed or hung.
//
// With --rejected it does the same for formats the viewer refuses (ICO, PSD,
// EXR, JPEG 2000, XPM), loaded by FreeImage directly, to show why they are
// refused. Run it again whenever FreeImage changes; the list it checks is
// in pictures/decode/ofFormatChecks.cpp.
//
//   imageFuzz [--files N] [--jobs J] [--seed S] [--timeout SECONDS]
//             [--memory MB] [--keep DIR] [--rejected] [--formats A,B,...]
//
// --formats mutates only the seeds of the named rows of the report (for
// example --formats "BMP v4/5,BMP v3,GIF scr,GIF anim,TGA g+a,TGA map,TIFF f64",
// the forms the decoder reads with readers of its own).
//
// Reads and writes outside a buffer that do not crash show under valgrind,
// which follows the children: a child with such an error exits with status
// 99 and is counted as crashed.
//   valgrind -q --undef-value-errors=no --error-exitcode=99 imageFuzz --timeout 60 --memory 0
#include <FreeImage.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "imageFuzzSeeds.h"
#include "ofImageFormats.h"
#include "ofJpegEighth.h"
#include "ofJpegFrame.h"
#include "ofPictureFile.h"

namespace {

// ---------------------------------------------------------------------------
// Options
// ---------------------------------------------------------------------------

struct options {
    int filesPerFormat = 1500;
    int jobs = 8;
    uint64_t seed = 20240601;
    int timeoutSeconds = 10;
    int memoryMegabytes = 2048;  // per child; 0 for no limit
    int maxSide = 16384;         // as the viewer's card allows
    std::string keepDir = "imageFuzzFindings";
    bool rejected = false;
    std::string formats;  // comma-separated rows of the report; empty for all
};

bool parseOptions(int argc, char** argv, options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        const char* v = nullptr;
        if (arg == "--rejected") {
            o.rejected = true;
        } else if (arg == "--files" && (v = value())) {
            o.filesPerFormat = std::atoi(v);
        } else if (arg == "--jobs" && (v = value())) {
            o.jobs = std::atoi(v);
        } else if (arg == "--seed" && (v = value())) {
            o.seed = std::strtoull(v, nullptr, 10);
        } else if (arg == "--timeout" && (v = value())) {
            o.timeoutSeconds = std::atoi(v);
        } else if (arg == "--memory" && (v = value())) {
            o.memoryMegabytes = std::atoi(v);
        } else if (arg == "--keep" && (v = value())) {
            o.keepDir = v;
        } else if (arg == "--formats" && (v = value())) {
            o.formats = std::string(",") + v + ",";
        } else {
            std::fprintf(stderr,
                         "usage: imageFuzz [--files N] [--jobs J] [--seed S] [--timeout SECONDS] [--memory MB] "
                         "[--keep DIR] [--rejected] [--formats A,B,...]\n");
            return false;
        }
    }
    return o.filesPerFormat > 0 && o.jobs > 0 && o.timeoutSeconds > 0;
}

// ---------------------------------------------------------------------------
// Mutations
// ---------------------------------------------------------------------------

enum mutationKind { bitFlips, byteReplacements, truncation, chunkDuplication, combined, mutationKinds };
const char* const mutationNames[] = {"flip", "replace", "truncate", "duplicate", "combined"};

using randomSource = std::mt19937_64;

// FNV-1a, so that a format's files are the same on every platform.
uint64_t nameHash(const std::string& name) {
    uint64_t hash = 0xCBF29CE484222325ull;
    for (unsigned char c : name) hash = (hash ^ c) * 0x100000001B3ull;
    return hash;
}

size_t anyPosition(randomSource& random, size_t size, bool preferHeader) {
    // Half of the changes go to the first 64 bytes, where the headers that
    // steer a reader lie.
    const size_t range = preferHeader && size > 64 && random() % 2 == 0 ? 64 : size;
    return size_t(random() % range);
}

void mutateOnce(bytes& data, mutationKind kind, randomSource& random) {
    if (data.empty()) return;
    switch (kind) {
        case bitFlips:
            for (int n = 1 + int(random() % 8); n > 0; --n)
                data[anyPosition(random, data.size(), true)] ^= BYTE(1u << (random() % 8));
            break;
        case byteReplacements: {
            static const BYTE interesting[] = {0x00, 0x01, 0x7F, 0x80, 0xFF, 0xFE, 0x10, 0x40};
            for (int n = 1 + int(random() % 16); n > 0; --n) {
                const size_t at = anyPosition(random, data.size(), true);
                data[at] = random() % 2 ? interesting[random() % std::size(interesting)] : BYTE(random());
            }
            break;
        }
        case truncation:
            data.resize(size_t(random() % data.size()));
            break;
        case chunkDuplication: {
            const size_t from = size_t(random() % data.size());
            const size_t length = 1 + size_t(random() % std::min<size_t>(256, data.size() - from));
            const bytes chunk(data.begin() + long(from), data.begin() + long(from + length));
            const size_t to = size_t(random() % (data.size() + 1));
            data.insert(data.begin() + long(to), chunk.begin(), chunk.end());
            break;
        }
        default:
            break;
    }
}

// libpng refuses any chunk whose checksum is wrong, so nearly every mutated
// PNG would stop there; with the checksums made right again the mutations
// reach the decoder behind them.
void repairPngChecksums(bytes& data) {
    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (data.size() < 8 || std::memcmp(data.data(), signature, 8) != 0) return;
    for (size_t at = 8; at + 12 <= data.size();) {
        const size_t length = size_t(data[at]) << 24 | size_t(data[at + 1]) << 16 | size_t(data[at + 2]) << 8 | data[at + 3];
        if (length > data.size() - at - 12) return;
        const uint32_t crc = uint32_t(crc32(0, &data[at + 4], uInt(length + 4)));
        for (int i = 0; i < 4; ++i) data[at + 8 + length + size_t(i)] = BYTE(crc >> (24 - 8 * i));
        at += 12 + length;
    }
}

bytes mutated(const bytes& seed, mutationKind kind, randomSource& random) {
    bytes data = seed;
    if (kind == combined) {
        for (int n = 2 + int(random() % 3); n > 0; --n) mutateOnce(data, mutationKind(random() % combined), random);
    } else {
        mutateOnce(data, kind, random);
    }
    if (random() % 2) repairPngChecksums(data);  // half of them; the checksum test is worth keeping too
    return data;
}

// ---------------------------------------------------------------------------
// Decoding in a child process
// ---------------------------------------------------------------------------

enum outcome { decoded, failedCleanly, crashed, hung };

// What an unrestricted loader does: the format by content, else by name.
bool loadDirectly(const std::string& path) {
    FREE_IMAGE_FORMAT format = FreeImage_GetFileType(path.c_str(), 0);
    if (format == FIF_UNKNOWN) format = FreeImage_GetFIFFromFilename(path.c_str());
    if (format == FIF_UNKNOWN || !FreeImage_FIFSupportsReading(format)) return false;
    FIBITMAP* dib = FreeImage_Load(format, path.c_str(), 0);
    if (!dib) return false;
    FreeImage_Unload(dib);
    return true;
}

void quiet(FREE_IMAGE_FORMAT, const char*) {}

// As the decoder process decodes an accepted picture: its header, then the
// rows one by one where the picture decodes so (a baseline JPEG, a plain
// PNG), else the whole picture at once.
bool decodeAsTheDecoderDoes(const std::string& path, int maxSide) {
    ofPictureDecode decode;
    if (!decode.readHeader(ofOpenPictureFile(path), path, maxSide, ofMaxDecodedBytes)) return false;
    if (!decode.decodesRowByRow()) {
        ofDecodedBitmap bitmap;
        return bool(decode.decodePixels(bitmap));
    }
    const ofPicturePromise& promise = decode.promise();
    const size_t stride = size_t(promise.width) * size_t(promise.channels);
    std::vector<unsigned char> rows(stride * size_t(promise.height));
    return bool(decode.decodeRows(rows.data(), stride, [](int) { return true; }));
}

// A JPEG's first look as the viewer's decoder makes it: our own decode at
// an eighth of its sides, of the file's bytes whole, on one thread and on
// several (its pieces meeting at many places).
void decodeEighth(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(file.data());
    ofJpegFrame frame;
    if (!ofReadJpegFrame(bytes, file.size(), frame, nullptr)) return;
    ofRowTarget target;
    target.width = (frame.width + 7) / 8;
    target.height = (frame.height + 7) / 8;
    target.channels = frame.componentCount == 1 ? 1 : 3;
    target.stride = size_t(target.width) * size_t(target.channels);
    std::vector<unsigned char> rows(target.stride * size_t(target.height));
    target.top = rows.data();
    std::vector<unsigned char> profile;
    for (int threads : {1, 4}) ofDecodeJpegEighth(bytes, file.size(), target, threads, &profile);
}

[[noreturn]] void decodeInChild(const std::string& path, bool accepted, const options& o) {
    alarm(unsigned(o.timeoutSeconds));
    if (o.memoryMegabytes > 0) {
        const rlim_t limit = rlim_t(o.memoryMegabytes) * 1024 * 1024;
        const rlimit memory{limit, limit};
        setrlimit(RLIMIT_AS, &memory);
    }
    // Decoders' own messages (libtiff writes to standard error) would bury the report.
    if (FILE* nothing = std::freopen("/dev/null", "w", stderr)) (void)nothing;
    bool ok = false;
    if (accepted) {
        decodeEighth(path);
        ok = decodeAsTheDecoderDoes(path, o.maxSide);
    } else {
        FreeImage_SetOutputMessage(quiet);
        ok = loadDirectly(path);
    }
    _exit(ok ? 0 : 1);
}

outcome outcomeOf(int status, int& signalNumber) {
    signalNumber = 0;
    if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? decoded : WEXITSTATUS(status) == 1 ? failedCleanly : crashed;
    signalNumber = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return signalNumber == SIGALRM ? hung : crashed;
}

// ---------------------------------------------------------------------------
// The run
// ---------------------------------------------------------------------------

struct tally {
    int files = 0, counts[4] = {0, 0, 0, 0};
    int truncatedButDecoded = 0;
};

struct job {
    std::string format, layout, path, keptName;
    mutationKind kind;
    bool accepted;
    bytes content;
};

bool writeFile(const std::string& path, const bytes& content) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(content.data()), long(content.size()));
    return bool(out);
}

// Every seed must decode before its mutations mean anything.
void checkSeeds(const std::vector<seedFile>& seeds, const std::string& workDir, const options& o) {
    for (const seedFile& seed : seeds) {
        const std::string path = workDir + "/seed." + seed.extension;
        ofDecodedImage image;
        const bool ok = writeFile(path, seed.content) &&
                        (seed.accepted ? ofDecodeImage(path, o.maxSide, image) : loadDirectly(path));
        if (!ok) std::printf("note: the %s %s seed does not decode unchanged\n", seed.format.c_str(), seed.layout.c_str());
        unlink(path.c_str());
    }
}

// The children decoding mutated files, at most o.jobs at once, and what
// came of each, by format.
class childRun {
public:
    explicit childRun(const options& o) : o(o) {}

    /// Starts a child on `next` (written already) once a place is free;
    /// false when none can be forked.
    bool launch(job next) {
        while (int(running.size()) >= o.jobs) reap();
        std::fflush(stdout);
        const pid_t pid = fork();
        if (pid < 0) return false;
        if (pid == 0) decodeInChild(next.path, next.accepted, o);
        running.emplace(pid, std::move(next));
        return true;
    }

    /// Waits for every child.
    void finish() {
        while (!running.empty()) reap();
    }

    std::map<std::string, tally> tallies;

private:
    // One child's end counted; a file that crashed or hung its child kept.
    void reap() {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, 0);
        if (pid <= 0) return;
        auto it = running.find(pid);
        if (it == running.end()) return;
        const job& done = it->second;
        int signalNumber = 0;
        const outcome result = outcomeOf(status, signalNumber);
        tally& t = tallies[done.format];
        ++t.files;
        ++t.counts[result];
        if (result == decoded && done.kind == truncation) ++t.truncatedButDecoded;
        if (result == crashed || result == hung) {
            const std::string kept = o.keepDir + "/" + done.keptName;
            writeFile(kept, done.content);
            std::printf("%s: %s (%s %s, %s mutation) kept as %s\n", done.format.c_str(),
                        result == hung ? "hung" : signalNumber ? strsignal(signalNumber) : "odd exit status",
                        done.format.c_str(), done.layout.c_str(), mutationNames[done.kind], kept.c_str());
            std::fflush(stdout);
        }
        unlink(done.path.c_str());
        running.erase(it);
    }

    const options& o;
    std::map<pid_t, job> running;
};

// The report's table, a row a format and one for all the viewer decodes;
// the run's status (1 when any accepted file crashed or hung).
int printReport(const std::vector<std::string>& formats,
                const std::map<std::string, std::vector<const seedFile*>>& seedsOf,
                std::map<std::string, tally>& tallies) {
    std::printf("\n%-6s %-9s %7s %7s %8s %8s %6s %22s\n", "format", "decoder", "files", "decoded", "failed", "crashed",
                "hung", "truncated yet decoded");
    tally all;
    for (const std::string& format : formats) {
        const tally& t = tallies[format];
        const bool accepted = seedsOf.at(format).front()->accepted;
        std::printf("%-6s %-9s %7d %7d %8d %8d %6d %22d\n", format.c_str(), accepted ? "viewer" : "FreeImage", t.files,
                    t.counts[decoded], t.counts[failedCleanly], t.counts[crashed], t.counts[hung],
                    t.truncatedButDecoded);
        if (accepted) {
            all.files += t.files;
            for (int k = 0; k < 4; ++k) all.counts[k] += t.counts[k];
            all.truncatedButDecoded += t.truncatedButDecoded;
        }
    }
    std::printf("%-6s %-9s %7d %7d %8d %8d %6d %22d\n", "all", "viewer", all.files, all.counts[decoded],
                all.counts[failedCleanly], all.counts[crashed], all.counts[hung], all.truncatedButDecoded);
    return all.counts[crashed] + all.counts[hung] == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    options o;
    if (!parseOptions(argc, argv, o)) return 2;
    FreeImage_SetOutputMessage(quiet);

    const std::vector<seedFile> seeds = makeSeeds(o.rejected);
    std::vector<std::string> formats;
    std::map<std::string, std::vector<const seedFile*>> seedsOf;
    for (const seedFile& seed : seeds) {
        if (!o.formats.empty() && o.formats.find("," + seed.format + ",") == std::string::npos) continue;
        if (seedsOf[seed.format].empty()) formats.push_back(seed.format);
        seedsOf[seed.format].push_back(&seed);
    }

    char pattern[] = "/tmp/imageFuzz-XXXXXX";
    const char* workDir = mkdtemp(pattern);
    if (!workDir) {
        std::perror("imageFuzz: temporary folder");
        return 2;
    }
    if (mkdir(o.keepDir.c_str(), 0755) != 0 && errno != EEXIST) {
        std::perror("imageFuzz: folder for kept files");
        return 2;
    }
    checkSeeds(seeds, workDir, o);

    std::printf("imageFuzz: %d mutated files per format, seed %llu, %d jobs, %d s limit, %d MB per child\n",
                o.filesPerFormat, static_cast<unsigned long long>(o.seed), o.jobs, o.timeoutSeconds,
                o.memoryMegabytes);
    std::fflush(stdout);

    childRun run(o);
    int slot = 0;
    for (const std::string& format : formats) {
        const std::vector<const seedFile*>& family = seedsOf[format];
        for (int i = 0; i < o.filesPerFormat; ++i) {
            // Each file's mutation depends on the seed, its format and its
            // number only, so any file can be made again alone.
            randomSource random(o.seed ^ (nameHash(format) * 0x9E3779B97F4A7C15ull) ^ uint64_t(i));
            const seedFile& seed = *family[size_t(i) % family.size()];
            const mutationKind kind = mutationKind(random() % mutationKinds);
            job next{format, seed.layout, std::string(workDir) + "/" + std::to_string(slot++) + "." + seed.extension,
                     format + "-" + std::to_string(i) + "-" + mutationNames[kind] + "." + seed.extension,
                     kind, seed.accepted, mutated(seed.content, kind, random)};
            if (!writeFile(next.path, next.content)) {
                std::fprintf(stderr, "imageFuzz: cannot write %s\n", next.path.c_str());
                return 2;
            }
            if (!run.launch(std::move(next))) {
                std::perror("imageFuzz: fork");
                return 2;
            }
        }
    }
    run.finish();
    rmdir(workDir);
    return printReport(formats, seedsOf, run.tallies);
}
