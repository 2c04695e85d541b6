/*
 * Encodes each mesh, animation and texture into one in-memory list of file names and bytes, then
 * writes that list in order into the folder. Writing stops at the first failure, and the files
 * already renamed into place by then stay there although no names are returned.
 */
#include "tools/figgen/FigureOutput.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "tools/figgen/Figure.h"
#include "tools/figgen/FigureGuns.h"

namespace figgen {
namespace {

bool WriteFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string& error) {
    // The temporary sits beside its target, so the rename stays within one folder and a failed
    // write leaves the old file as it was.
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        // The block destroys the stream, and so closes it, before the rename; Windows refuses to
        // rename a file that is still open for writing.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            error = "cannot write " + temporary.string();
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        error = "cannot rename " + temporary.string() + ": " + ec.message();
        return false;
    }
    return true;
}

} // namespace

std::vector<std::string> WriteFigureFiles(const std::string& folder, std::string& error) {
    std::error_code ec;
    // The code in ec is not looked at: a folder that could not be made shows up as a failure of
    // the first file's write.
    std::filesystem::create_directories(folder, ec);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    files.emplace_back("figure.gsm", WriteGsm(FigureMesh()));
    for (const NamedAnimation& a : FigureAnimations())
        files.emplace_back(a.name + ".gsa", WriteGsa(a.animation));
    files.emplace_back("figure.bmp", FigureTextureBmp());
    for (const FigureBody& body : FigureBodies()) {
        files.emplace_back(body.meshName + ".gsm", WriteGsm(FigureMesh(body)));
        files.emplace_back(body.meshName + ".bmp", FigureTextureBmp(body));
    }
    for (const NamedAnimation& a : ClassAnimations(FigureBodies()))
        files.emplace_back(a.name + ".gsa", WriteGsa(a.animation));
    for (const GunModel& gun : GunModels())
        files.emplace_back(gun.name + ".gsm", WriteGsm(GunMesh(gun)));
    for (const DebrisModel& debris : DebrisModels())
        files.emplace_back(debris.name + ".gsm", WriteGsm(DebrisMesh(debris)));
    for (const GunModel& thrown : ThrownModels())
        files.emplace_back(thrown.name + ".gsm", WriteGsm(GunMesh(thrown)));
    // The level's launcher and its missile.
    files.emplace_back("launcher.gsm", WriteGsm(LauncherMesh()));
    files.emplace_back("missile.gsm", WriteGsm(MissileMesh()));
    std::vector<std::string> written;
    for (const auto& [name, bytes] : files) {
        // The names gathered so far are dropped, because the caller takes an empty list as the
        // sign of failure.
        if (!WriteFile(std::filesystem::path(folder) / name, bytes, error)) return {};
        written.push_back(name);
    }
    return written;
}

} // namespace figgen
