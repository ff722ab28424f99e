// The files the engine reads from a game folder under built-in names: the texture list and the
// pictures start-up loads, in the order it loads them (which fixes their texture indexes). The
// start-up sequence loops over this table, the checker checks it and the generator writes it, so
// the three cannot drift apart. Paths are as built in, backslash folders relative to the game
// folder; the text here is UTF-8 and start-up converts it to Windows-1251 like every data name.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

enum StartupImage : int {
    MenuBackgroundImage,
    CursorImage,
    NewButtonImage,
    ContinueButtonImage,
    LoadButtonImage,
    SaveButtonImage,
    ExitButtonImage,
    SampleImage,
    SkyFrontImage,
    SkyBackImage,
    SkyLeftImage,
    SkyRightImage,
    SkyUpImage,
    SkyDownImage,
    StartupImageCount
};

struct BuiltInImage {
    const char* Path;
    bool ColorKey; // black is transparent, as the texture list's flag 1
};

inline constexpr BuiltInImage StartupImages[StartupImageCount] = {
    {".\\Res\\Menu\\Фон.png", false},       {".\\Res\\Objects\\Player\\Prizel.bmp", true},
    {".\\Res\\Menu\\Новая_игра.jpg", true}, {".\\Res\\Menu\\Продолжить.jpg", true},
    {".\\Res\\Menu\\Загрузить.jpg", true},  {".\\Res\\Menu\\Сохранить.jpg", true},
    {".\\Res\\Menu\\Выход.jpg", true},      {"textures\\texture1.JPG", false},
    {"textures\\RovazIvirFt.jpg", false},   {"textures\\RovazIvirBk.jpg", false},
    {"textures\\RovazIvirLf.jpg", false},   {"textures\\RovazIvirRt.jpg", false},
    {"textures\\RovazIvirUp.jpg", false},   {"textures\\RovazIvirDn.jpg", false},
};

// The Options button's picture. It is optional, so it stays out of the table above, whose order
// fixes texture indexes: start-up loads it after everything else, and only when the file is there.
// A game folder without it shows the menu without an Options button.
inline constexpr const char* OptionsButtonImagePath = ".\\Res\\Menu\\Options.jpg";

// The texture list is TextureListBase + TextureListExtension; its images lie in the folder of the
// base's name.
inline constexpr const char* TextureListBase = "Sys\\Saves\\textures";
inline constexpr const char* TextureListExtension = ".drasktex";

// Where New game and Load find the scene, and the extensions the bases take. Object files lie
// beside the object list, named after their model.
inline constexpr const char* ObjectListBase = "Sys\\Saves\\ObjList";
inline constexpr const char* MapBase = "Sys\\Saves\\Map1";
inline constexpr const char* ObjectListExtension = ".drasklst";
inline constexpr const char* MapExtension = ".draskmap";
inline constexpr const char* ObjectFileExtension = ".draskobj";

// The optional sound list; its sound files are named relative to the list's folder. A game folder
// without it is silent.
inline constexpr const char* SoundListBase = "Sys\\Saves\\Sounds";
inline constexpr const char* SoundListExtension = ".drasksnd";

// The optional light list the lightmap baker reads. A game folder without it is drawn full-bright.
inline constexpr const char* LightListBase = "Sys\\Saves\\Lights";
inline constexpr const char* LightListExtension = ".drasklit";
// What drask-light bakes from it: the page pictures and, naming them, the index, in this folder.
inline constexpr const char* LightmapFolder = "Sys\\Saves\\Lightmaps";
inline constexpr const char* LightmapIndexName = "Lightmaps.drasklm";

// A built-in path as the system takes it and the player reads it: '/' between folders
// ("Sys/Saves/Map1.draskmap"). Tools and messages name the game folder's files through this, so
// the names above stay the only spelling.
inline std::string SlashPath(std::string_view builtIn) {
    std::string path(builtIn);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}
