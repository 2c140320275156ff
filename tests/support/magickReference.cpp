// Pictures as ImageMagick decodes them (see magickReference.h).
#include "magickReference.h"

#include <cstdlib>
#include <sstream>

#include "childProcess.h"

namespace {

// Far longer than `convert` takes on the tests' small pictures.
constexpr int magickDeadlineMs = 120000;

// A PAM from `convert`: WIDTH, HEIGHT, DEPTH (1 to 4 samples a pixel), 8 bits.
bool parsePam(const std::string& data, RgbaPixels& out) {
    const size_t end = data.find("ENDHDR\n");
    if (data.compare(0, 3, "P7\n") != 0 || end == std::string::npos) return false;
    std::istringstream header(data.substr(3, end - 3));
    int w = 0, h = 0, depth = 0, most = 0;
    for (std::string key; header >> key;) {
        if (key == "WIDTH") header >> w;
        else if (key == "HEIGHT") header >> h;
        else if (key == "DEPTH") header >> depth;
        else if (key == "MAXVAL") header >> most;
        else header.ignore(1 << 20, '\n');
    }
    const size_t start = end + 7, pixels = size_t(w) * size_t(h);
    if (w <= 0 || h <= 0 || depth < 1 || depth > 4 || most != 255 || data.size() - start != pixels * size_t(depth))
        return false;
    out.width = w;
    out.height = h;
    out.rgba.resize(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        const auto* p = reinterpret_cast<const uint8_t*>(data.data() + start + i * size_t(depth));
        uint8_t* q = &out.rgba[i * 4];
        const bool grey = depth <= 2;
        q[0] = p[0];
        q[1] = grey ? p[0] : p[1];
        q[2] = grey ? p[0] : p[2];
        q[3] = depth == 2 ? p[1] : depth == 4 ? p[3] : 255;
    }
    return true;
}

// A binary PGM or PPM (P5, P6) of 8 bits, as djpeg writes them.
bool parsePnm(const std::string& data, RgbaPixels& out) {
    if (data.size() < 2 || data[0] != 'P' || (data[1] != '5' && data[1] != '6')) return false;
    const int depth = data[1] == '5' ? 1 : 3;
    std::istringstream header(data.substr(2, 64));
    int w = 0, h = 0, most = 0;
    header >> w >> h >> most;
    if (!header || most != 255 || w <= 0 || h <= 0) return false;
    const size_t start = 2 + size_t(header.tellg()) + 1, pixels = size_t(w) * size_t(h);
    if (data.size() < start || data.size() - start != pixels * size_t(depth)) return false;
    out.width = w;
    out.height = h;
    out.rgba.resize(pixels * 4);
    for (size_t i = 0; i < pixels; ++i) {
        const auto* q = reinterpret_cast<const uint8_t*>(data.data() + start + i * size_t(depth));
        uint8_t* to = &out.rgba[i * 4];
        to[0] = q[0];
        to[1] = depth == 1 ? q[0] : q[1];
        to[2] = depth == 1 ? q[0] : q[2];
        to[3] = 255;
    }
    return true;
}

}  // namespace

RgbaPixels toolDecode(const std::vector<std::string>& argv) {
    RgbaPixels pixels;
    SpawnOptions options;
    options.quiet = true;
    const ProcessOutput decoded = runCaptured(argv, options, magickDeadlineMs);
    if (decoded.status != 0 || !(parsePam(decoded.out, pixels) || parsePnm(decoded.out, pixels))) return RgbaPixels{};
    return pixels;
}

bool magickConvert(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"convert"};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    SpawnOptions options;
    options.quiet = true;
    return runCaptured(argv, options, magickDeadlineMs).status == 0;
}

RgbaPixels magickDecode(const std::string& path) {
    RgbaPixels pixels;
    SpawnOptions options;
    options.quiet = true;
    const ProcessOutput decoded = runCaptured(
        {"convert", path + "[0]", "-auto-orient", "-background", "none", "-flatten", "-depth", "8", "pam:-"}, options,
        magickDeadlineMs);
    if (decoded.status != 0 || !parsePam(decoded.out, pixels)) return RgbaPixels{};
    return pixels;
}

int alphaWeightedDifference(const RgbaPixels& a, const RgbaPixels& b, std::string* where) {
    if (a.width != b.width || a.height != b.height || a.rgba.size() != b.rgba.size()) return -1;
    int worst = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            const uint8_t *p = a.at(x, y), *q = b.at(x, y);
            int d = std::abs(p[3] - q[3]);
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(p[c] * p[3] - q[c] * q[3]) / 255);
            if (d > worst) {
                worst = d;
                if (where)
                    *where = "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(p[0]) + " " +
                             std::to_string(p[1]) + " " + std::to_string(p[2]) + " " + std::to_string(p[3]) + " against " +
                             std::to_string(q[0]) + " " + std::to_string(q[1]) + " " + std::to_string(q[2]) + " " +
                             std::to_string(q[3]);
            }
        }
    return worst;
}
