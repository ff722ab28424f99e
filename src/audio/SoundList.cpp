// The sound list reader: sections of file names, and emitter lines of numbers and a name.
#include "audio/SoundList.h"

#include "common/Files.h"
#include "common/GameFolder.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <utility>

namespace {

constexpr std::string_view FootstepsSection = "footsteps";
constexpr std::string_view EmittersSection = "emitters";
constexpr const char* SectionKinds =
    "a section: [jump], [land], [menu_click], [footsteps], [footsteps TEXTURE] or [emitters]";

// What the lines after a header add to.
enum class Section { None, Event, Footsteps, Surface, Emitters, Skipped };

// Entry i words the warning about token i + 1, so the order here must stay that of the values
// Emitter reads: a bad fourth token is reported as "emitter radius".
constexpr const char* EmitterTokenMeanings[] = {"emitter x", "emitter y", "emitter z", "emitter radius",
                                                "emitter volume"};
// Must equal the number of meanings above, which are indexed up to this count.
constexpr int EmitterNumbers = 5;

// A small state machine: a header line sets Current, and the entry lines after it go wherever
// Current says. One Reader reads one list, since Read gives its Data away.
class Reader {
  public:
    Reader(DataFile& list, std::string_view folder) : List(list), Folder(folder) {}

    SoundListData Read() {
        for (;;) {
            const std::string line = List.ReadLine();
            // Asked after the read, so what ReadLine returned on passing the end is dropped and
            // not parsed.
            if (List.PastEnd()) break;
            // Only a ';' in the first column starts a comment; after a space it would be read as
            // an entry, and so would an indented '['.
            if (Blank(line) || line[0] == ';') continue;
            if (line[0] == '[')
                Header(line);
            else
                Entry(line);
        }
        // Data is a member, so without the move the whole result would be copied.
        return std::move(Data);
    }

  private:
    static bool Blank(const std::string& line) { return line.find_first_not_of(" \t") == std::string::npos; }

    // The DataError is built for its wording only and not thrown, so reading goes on. The number
    // is that of the line last read, so this must be called before the next ReadLine.
    void Warn(const std::string& found, const std::string& expected) {
        Data.Warnings.push_back(
            std::string(DataError(List.FileName(), List.LineNumber(), found, expected).what()) +
            "; line skipped");
    }

    void Header(const std::string& line) {
        if (line.back() != ']') {
            Warn(line, std::string(SectionKinds) + " ending in ]");
            Current = Section::Skipped;
            return;
        }
        // Drops both brackets: "[jump]" has 6 characters, and the 4 from index 1 are "jump". "[]"
        // gives an empty name, which ends as an unknown section. Names must match exactly, with no
        // trimming or change of case.
        const std::string_view name = std::string_view(line).substr(1, line.size() - 2);
        for (std::size_t e = 0; e < SoundEventCount; ++e)
            if (name == SoundEventNames[e]) {
                Current = Section::Event;
                // A section that appears twice adds to the same set, and the file limit counts
                // both parts together.
                Target = &Data.Events[e];
                return;
            }
        if (name == FootstepsSection) {
            Current = Section::Footsteps;
            Target = &Data.Footsteps;
            return;
        }
        if (name == EmittersSection) {
            Current = Section::Emitters;
            return;
        }
        // The name must go on past the space: "footsteps grass" gives "grass" from index 10, while
        // "footsteps " with nothing after it is refused as unknown.
        if (name.substr(0, FootstepsSection.size() + 1) == "footsteps " &&
            name.size() > FootstepsSection.size() + 1) {
            const std::string texture(name.substr(FootstepsSection.size() + 1));
            Current = Section::Surface;
            for (SurfaceSteps& s : Data.Surfaces)
                if (s.Texture == texture) {
                    // A repeated texture continues its first section, which keeps the line number
                    // of the first header. An index is kept, not a pointer, because a later
                    // push_back may move the elements of Surfaces.
                    SurfaceIndex = static_cast<std::size_t>(&s - Data.Surfaces.data());
                    return;
                }
            Data.Surfaces.push_back(SurfaceSteps{texture, List.LineNumber(), {}});
            SurfaceIndex = Data.Surfaces.size() - 1;
            return;
        }
        // The section's own lines are skipped with it; this one warning covers them.
        Warn(line, SectionKinds);
        Current = Section::Skipped;
    }

    void Entry(const std::string& line) {
        switch (Current) {
        case Section::None:
            // Current stays None until a header comes, so each entry before it gets its own
            // warning.
            Warn(line, std::string(SectionKinds) + " before the first entry");
            return;
        case Section::Skipped:
            return;
        case Section::Event:
        case Section::Footsteps:
            AddFile(*Target, line);
            return;
        case Section::Surface:
            AddFile(Data.Surfaces[SurfaceIndex].Steps, line);
            return;
        case Section::Emitters:
            Emitter(line);
            return;
        }
    }

    // The whole line is the name, spaces included. Whether the file exists is not asked here.
    void AddFile(SoundSet& set, const std::string& name) {
        if (set.Files.size() >= MaxFilesPerSet) {
            Warn(name, "at most " + std::to_string(MaxFilesPerSet) + " files in one section");
            return;
        }
        set.Files.push_back(SoundFileRef{Folder + name, List.LineNumber()});
    }

    void Emitter(const std::string& line) {
        // Tested before parsing, so once the list is full even a malformed line gets this warning.
        if (Data.Emitters.size() >= MaxEmitters) {
            Warn(line, "at most " + std::to_string(MaxEmitters) + " emitters");
            return;
        }
        // NextToken advances this view past each number, so after the loop it holds what is left
        // for the file name, which may therefore contain spaces.
        std::string_view rest = line;
        float values[EmitterNumbers] = {};
        std::string_view tokens[EmitterNumbers];
        for (int i = 0; i < EmitterNumbers; ++i) {
            tokens[i] = NextToken(rest);
            if (!ParseFloat(tokens[i], values[i])) {
                Warn(std::string(tokens[i]), TokenExpected("a number", i + 1, EmitterTokenMeanings[i]));
                return;
            }
        }
        EmitterRecord e;
        e.X = values[0];
        e.Y = values[1];
        e.Z = values[2];
        e.Radius = values[3];
        e.Volume = values[4];
        // Written as a negation so that NaN, which fails every comparison, is refused too;
        // infinity passes the first test and needs the second.
        if (!(e.Radius > 0) || !std::isfinite(e.Radius)) {
            Warn(std::string(tokens[3]), TokenExpected("a number above 0", 4, EmitterTokenMeanings[3]));
            return;
        }
        if (!(e.Volume >= 0 && e.Volume <= 1)) {
            Warn(std::string(tokens[4]), TokenExpected("a number from 0 to 1", 5, EmitterTokenMeanings[4]));
            return;
        }
        if (Blank(std::string(rest))) {
            Warn(std::string(rest), "a sound file name after the volume");
            return;
        }
        e.File = SoundFileRef{Folder + std::string(rest), List.LineNumber()};
        // Added only after every check, so a refused line leaves no half-filled emitter.
        Data.Emitters.push_back(e);
    }

    DataFile& List;
    std::string Folder;
    SoundListData Data;
    Section Current = Section::None;
    // Set by the event and plain footsteps headers and used only under them. It points into Data
    // at members that stay put while the list is read.
    SoundSet* Target = nullptr;
    std::size_t SurfaceIndex = 0;
};

} // namespace

SoundListData ParseSoundList(DataFile& list, std::string_view folder) {
    return Reader(list, folder).Read();
}

bool SurfaceMatches(std::string_view sectionTexture, std::string_view listedName) {
    return FileNamePart(sectionTexture) == FileNamePart(listedName);
}

bool ReadGameSoundList(SoundListData& list, std::string& listName) {
    const std::string dataPath = std::string(SoundListBase) + SoundListExtension;
    const std::string path = ResolvePath(dataPath);
    std::string bytes, reason;
    // Only the reason's text tells a missing file from other failures, so ReadFileBytes must pass
    // on the system's wording unchanged; otherwise a game without a list would throw here.
    if (!ReadFileBytes(path, bytes, reason, DataListCap)) {
        // Nothing there is a silent game; anything else there is a mistake worth a word.
        if (reason == std::strerror(ENOENT)) return false;
        throw DataError::Unreadable(path, reason);
    }
    DataFile file(std::move(bytes), path);
    listName = file.FileName();
    // The folder comes from the data path, not the resolved one, so the file names stay data
    // paths, the form ReadListedSound takes.
    list = ParseSoundList(file, FolderPart(dataPath));
    return true;
}

std::string SoundListFault(const DataError& unreadable) {
    return std::string(unreadable.what()) + "; no sounds";
}

std::string SoundFileFault(const std::string& listName, const SoundFileRef& file, const std::string& fault) {
    return listName + ":" + std::to_string(file.Line) + ": sound " + DataError::Quote(file.Path) + " " +
           fault + "; it stays silent";
}

// The line is that of the texture's first header, even when later sections added to it.
std::string UnknownSurfaceFault(const std::string& listName, const SurfaceSteps& surface) {
    return listName + ":" + std::to_string(surface.Line) + ": footsteps for " +
           DataError::Quote(surface.Texture) + ", which the texture list does not name; section skipped";
}
