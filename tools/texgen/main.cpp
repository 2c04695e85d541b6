// texgen SHEET FOLDER: writes FOLDER/<name>.bmp for every line of the sheet.
// texgen --sprites SHEET FOLDER FONT: the same for a sheet of menu pictures, labels drawn with FONT.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tools/texgen/SpriteSheet.h"
#include "tools/texgen/TextureSheet.h"

namespace {

// Written aside and renamed, so a failed run never leaves half a picture behind.
bool WriteFile(const std::filesystem::path& target, const std::vector<uint8_t>& bmp) {
    // Beside the target, so the rename stays within one folder.
    const std::filesystem::path scratch = target.string() + ".tmp";
    {
        // The inner block ends the stream's life, so the file is flushed and closed before it is
        // renamed.
        std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
        if (!out) {
            std::fprintf(stderr, "cannot write %s\n", scratch.string().c_str());
            return false;
        }
    }
    std::error_code ec;
    // Replaces a picture left by an earlier run. The form with an error code reports a failure
    // there instead of throwing.
    std::filesystem::rename(scratch, target, ec);
    if (ec) std::fprintf(stderr, "cannot write %s: %s\n", target.string().c_str(), ec.message().c_str());
    return !ec;
}

// Returns the program's exit code. The whole sheet is parsed before the folder is made, so a bad
// line writes nothing; a failed write stops the run but keeps the pictures already finished.
int Sprites(const char* sheetFile, const char* folderName, const char* font) {
    std::ifstream in(sheetFile, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", sheetFile);
        return 1;
    }
    // The extra parentheses round the first iterator keep this from being read as a function
    // declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<texgen::SpriteSpec> sheet;
    std::string error;
    if (!texgen::ParseSpriteSheet(text, sheetFile, sheet, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::filesystem::path folder = folderName;
    std::error_code ec;
    // An existing folder is no error. One that cannot be made shows up when the first picture in
    // it fails to open.
    std::filesystem::create_directories(folder, ec);
    for (const texgen::SpriteSpec& spec : sheet) {
        // The frames lie side by side in one picture, so three frames 60 wide make a BMP 180 wide.
        const auto bmp = texgen::EncodeBmp(texgen::SpritePixels(spec, font), spec.width * spec.frames, spec.height);
        if (!WriteFile(folder / (spec.name + ".bmp"), bmp)) return 1;
    }
    return 0;
}

} // namespace

// Exit codes: 0 when all was written, 1 when a sheet or picture failed, 2 for a wrong number of
// arguments.
int main(int argc, char** argv) {
    // Taken only with exactly five arguments, the program's name included; with four, the check
    // below prints the usage.
    if (argc == 5 && std::string(argv[1]) == "--sprites") return Sprites(argv[2], argv[3], argv[4]);
    if (argc != 3) {
        std::fprintf(stderr, "usage: texgen SHEET FOLDER\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<texgen::TextureSpec> sheet;
    std::string error;
    // As in Sprites, a bad line ends the run before any folder or file is made.
    if (!texgen::ParseSheet(text, argv[1], sheet, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    const std::filesystem::path folder = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const texgen::TextureSpec& spec : sheet) {
        // The height must come from Height, since spec.height is 0 for a square; a "128x32"
        // texture passes 128 and 32.
        const std::vector<uint8_t> bmp = texgen::EncodeBmp(texgen::Texels(spec), spec.size, texgen::Height(spec));
        // Written aside and renamed, so a failed run never leaves half a texture behind.
        const std::filesystem::path target = folder / (spec.name + ".bmp");
        const std::filesystem::path scratch = target.string() + ".tmp";
        {
            // Closed at the end of this block, ahead of the rename.
            std::ofstream out(scratch, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bmp.data()), static_cast<std::streamsize>(bmp.size()));
            if (!out) {
                std::fprintf(stderr, "cannot write %s\n", scratch.string().c_str());
                return 1;
            }
        }
        std::filesystem::rename(scratch, target, ec);
        if (ec) {
            std::fprintf(stderr, "cannot write %s: %s\n", target.string().c_str(), ec.message().c_str());
            return 1;
        }
    }
    return 0;
}
