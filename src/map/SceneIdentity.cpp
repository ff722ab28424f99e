// XXH64 over the scene's files, each with its name and length, and over plain text.
#include "map/SceneIdentity.h"

#include "common/DataError.h"
#include "common/Files.h"
#include "map/SceneFiles.h"

#include <xxhash.h>

#include <cstdio>

namespace {
std::string Hex(XXH64_hash_t hash) {
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// Each file goes in with its name and length, so moving bytes from one file to the next
// changes the identity too.
bool AddFile(XXH64_state_t* state, const std::string& dataPath, const FileCap& cap) {
    std::string bytes, reason;
    if (!ReadFileBytes(ResolvePath(dataPath), bytes, reason, cap)) return false;
    const std::string header = dataPath + '\n' + std::to_string(bytes.size()) + '\n';
    XXH64_update(state, header.data(), header.size());
    XXH64_update(state, bytes.data(), bytes.size());
    return true;
}
} // namespace

std::string HashText(const std::string& text) {
    return Hex(XXH64(text.data(), text.size(), 0));
}

std::string SceneIdentity(const std::string& objectListBase, const std::string& mapBase) {
    XXH64_state_t* state = XXH64_createState();
    if (!state) return {};
    XXH64_reset(state, 0);
    bool ok = true;
    try {
        const std::string listPath = objectListBase + ObjectListExtension;
        ok = AddFile(state, listPath, DataListCap);
        // The object files the list names now. These are read again after the load, so a file
        // changed in between gives an identity the loaded scene does not have.
        DataFile list = DataFile::Open(listPath);
        const TObjectListData names = ParseObjectList(list, PathFolder(listPath));
        for (const std::string& name : names.ModelNames)
            ok = ok && AddFile(state, ObjectFilePath(names.Folder, name), ObjectFileCap);
        ok = ok && AddFile(state, mapBase + MapExtension, DataListCap);
    } catch (const DataError&) {
        ok = false;
    }
    const std::string id = ok ? Hex(XXH64_digest(state)) : std::string();
    XXH64_freeState(state);
    return id;
}
