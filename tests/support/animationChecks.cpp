// Animation outputs read back.
#include "animationChecks.h"

#include <webp/demux.h>

#include <fstream>
#include <numeric>
#include <sstream>

#include "pictureFiles.h"

std::string lettersOfFile(const std::string& path) {
    const RgbaPicture picture = readPictureFileWithAlpha(path);
    if (picture.pixels.empty()) return "";
    std::vector<unsigned char> rgba;
    for (const Rgba& c : picture.pixels) rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
    return lettersOf(rgba.data(), picture.width, picture.height);
}

DecodedWebp decodeWebpFile(const std::string& path) {
    DecodedWebp out;
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    const std::string file = bytes.str();
    const WebPData data = {reinterpret_cast<const uint8_t*>(file.data()), file.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (!decoder) return out;
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    out.loops = int(info.loop_count);
    int before = 0;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        uint8_t* canvas = nullptr;
        int timestamp = 0;
        if (!WebPAnimDecoderGetNext(decoder, &canvas, &timestamp)) break;
        out.frames.push_back(lettersOf(canvas, int(info.canvas_width), int(info.canvas_height)));
        out.delaysMs.push_back(timestamp - before);
        before = timestamp;
    }
    out.ok = !out.frames.empty();
    WebPAnimDecoderDelete(decoder);
    return out;
}

namespace {

int frameAt(const AnimationSample& sample, int ms) {
    const int play = std::accumulate(sample.delaysMs.begin(), sample.delaysMs.end(), 0);
    ms %= play;
    for (size_t i = 0; i < sample.delaysMs.size(); ++i) {
        if (ms < sample.delaysMs[i]) return int(i);
        ms -= sample.delaysMs[i];
    }
    return 0;
}

// The letter of two colours multiplied, channel by channel; transparent
// where the base is.
char multiplied(char base, char blend) {
    if (base == '.') return '.';
    const Rgba a = animationColour(base), b = animationColour(blend);
    const Rgba product = {uint8_t(a.r & b.r), uint8_t(a.g & b.g), uint8_t(a.b & b.b), 255};
    for (char letter : std::string("RGBYWKMC"))
        if (animationColour(letter) == product) return letter;
    return '?';
}

}  // namespace

AnimationSample multipliedFrames(const AnimationSample* base, const AnimationSample* blend,
                                 const std::string& stillLetters) {
    auto playOf = [](const AnimationSample* s) {
        return s ? std::accumulate(s->delaysMs.begin(), s->delaysMs.end(), 0) : 1;
    };
    const int period = std::lcm(playOf(base), playOf(blend));
    AnimationSample out;
    out.loops = base && blend ? 0 : base ? base->loops : blend->loops;
    std::pair<int, int> last = {-1, -1};
    for (int ms = 0; ms < period; ++ms) {
        const std::pair<int, int> now = {base ? frameAt(*base, ms) : 0, blend ? frameAt(*blend, ms) : 0};
        if (now == last) {
            ++out.delaysMs.back();
            continue;
        }
        last = now;
        const std::string a = base ? base->frames[size_t(now.first)] : stillLetters;
        const std::string b = blend ? blend->frames[size_t(now.second)] : stillLetters;
        std::string letters = a;
        for (size_t i = 0; i < a.size(); ++i) letters[i] = a[i] == '/' ? '/' : multiplied(a[i], b[i]);
        out.frames.push_back(letters);
        out.delaysMs.push_back(1);
    }
    return out;
}

AnimationSample mergedFrames(const AnimationSample& sample) {
    AnimationSample out;
    out.loops = sample.loops;
    for (size_t i = 0; i < sample.frames.size(); ++i) {
        if (i > 0 && sample.frames[i] == out.frames.back()) {
            out.delaysMs.back() += sample.delaysMs[i];
            continue;
        }
        out.frames.push_back(sample.frames[i]);
        out.delaysMs.push_back(sample.delaysMs[i]);
    }
    return out;
}
