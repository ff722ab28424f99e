// Writes the seed corpora of the image, scene, settings, save, script and model-import fuzz
// targets into the folder given (normally fuzz/corpus): small pictures in every encoding the
// decoders take apart, made with the same writers the decoder tests use, scenes, settings files,
// scripts, OBJ models and the model reader's answers assembled by hand, and saves from the
// engine's own save writer. Run by scripts/make-fuzz-seeds.sh; the output is committed, so a
// change here shows as a change of the corpus.
#include "ImageFixtures.h"
#include "game/SaveFile.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;

void Put(const fs::path& folder, const std::string& name, const std::string& bytes) {
    fs::create_directories(folder);
    WriteFile((folder / name).string(), bytes);
}

// Four colours, a distinct one in each corner, so every seed decodes to a picture whose rows
// and columns can be told apart.
Picture Colours(int width, int height) {
    Picture picture(width, height, 0x336699FF);
    picture.Set(0, 0, Red);
    picture.Set(width - 1, 0, Green);
    picture.Set(0, height - 1, 0x0000FF80); // half transparent where a format keeps alpha
    return picture;
}

// Black and white only: exact at every grey depth.
Picture Greys(int width, int height) {
    Picture picture(width, height, 0x000000FF);
    for (int y = 0; y < height; ++y)
        for (int x = (y % 2); x < width; x += 2)
            picture.Set(x, y, White);
    return picture;
}

void Images(const fs::path& corpus) {
    const fs::path png = corpus / "fuzz_png_decode";
    struct PngSeed {
        const char* Name;
        PngOptions Options;
        bool Grey;
    };
    const PngSeed pngs[] = {
        {"grey1.png", {PngColour::Grey, 1}, true},
        {"grey2.png", {PngColour::Grey, 2}, true},
        {"grey4.png", {PngColour::Grey, 4}, true},
        {"grey8.png", {PngColour::Grey, 8}, true},
        {"grey16.png", {PngColour::Grey, 16}, true},
        {"rgb8.png", {PngColour::Rgb, 8}, false},
        {"rgb16.png", {PngColour::Rgb, 16}, false},
        {"palette1.png", {PngColour::Palette, 1}, true},
        {"palette2.png", {PngColour::Palette, 2}, false},
        {"palette4.png", {PngColour::Palette, 4}, false},
        {"palette8_trns.png", {PngColour::Palette, 8, false, true}, false},
        {"grey_alpha8.png", {PngColour::GreyAlpha, 8}, true},
        {"grey_alpha16.png", {PngColour::GreyAlpha, 16}, true},
        {"rgba8.png", {PngColour::Rgba, 8}, false},
        {"rgba16.png", {PngColour::Rgba, 16}, false},
        {"rgba8_interlaced.png", {PngColour::Rgba, 8, true}, false},
    };
    for (const PngSeed& seed : pngs)
        Put(png, seed.Name, WritePNG(seed.Grey ? Greys(5, 3) : Colours(5, 3), seed.Options));

    const fs::path jpg = corpus / "fuzz_jpeg_decode";
    Put(jpg, "colour.jpg", WriteJPG(Colours(8, 8)));
    Put(jpg, "grey.jpg", WriteJPG(Greys(8, 8), JpegKind::Grey));
    Put(jpg, "progressive.jpg", WriteJPG(Colours(8, 8), JpegKind::Progressive));
    Put(jpg, "cmyk.jpg", WriteJPG(Colours(8, 8), JpegKind::Cmyk));

    const fs::path gif = corpus / "fuzz_gif_decode";
    const Picture picture = Colours(6, 5);
    Put(gif, "plain.gif", WriteGIF(picture));
    Put(gif, "interlaced.gif", WriteGIF(Colours(3, 9), true));
    Put(gif, "transparent.gif", WriteGIF(picture, false, 1));
    GifOptions sub;
    sub.Left = 1, sub.Top = 2, sub.FrameWidth = 3, sub.FrameHeight = 2;
    sub.Background = 0x336699FF;
    Picture framed(6, 5, sub.Background);
    framed.Set(1, 2, Red), framed.Set(3, 3, Green);
    Put(gif, "subframe.gif", WriteGIF(framed, sub));
    sub.LocalPalette = true;
    sub.SecondFrame = true;
    Put(gif, "local_palette_two_frames.gif", WriteGIF(framed, sub));

    const fs::path bmp = corpus / "fuzz_bmp_decode";
    struct BmpSeed {
        const char* Name;
        BmpOptions Options;
    };
    const BmpSeed bmps[] = {
        {"depth8.bmp", {8}},
        {"depth8_top_down.bmp", {8, true}},
        {"depth24.bmp", {24}},
        {"depth24_top_down.bmp", {24, true}},
        {"depth32.bmp", {32}},
        {"depth32_top_down.bmp", {32, true}},
        {"core8.bmp", {8, false, true}},
        {"core24.bmp", {24, false, true}},
        {"rle8.bmp", {8, false, false, true}},
    };
    for (const BmpSeed& seed : bmps)
        Put(bmp, seed.Name, WriteBMP(Colours(5, 3), seed.Options));
}

// A scene input: the object list, two object files and the map, all but the last behind a
// two-byte little-endian length.
std::string Scene(const std::vector<std::string>& parts) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i + 1 < parts.size()) {
            out += static_cast<char>(parts[i].size() & 0xFF);
            out += static_cast<char>(parts[i].size() >> 8);
        }
        out += parts[i];
    }
    return out;
}

void Scenes(const fs::path& corpus) {
    const fs::path scene = corpus / "fuzz_scene";
    const std::string quad = "0 0 0 10 0 0 0 0 10 10 0 10 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 "
                             "0 0 0 0 0 0 0 0 1 100 1 1 1 3 2 1 0 0 2 0 0 0 0 0 0 \r\n";
    const std::string floor = "a\r\nthe floor\r\n1\r\n" + quad;
    const std::string walls = "b\r\n\r\n2\r\n" + quad + quad;
    Put(scene, "two_models.scene",
        Scene(
            {"2\r\na\r\nb\r\n", floor, walls,
             "0 10 0 \r\n3\r\na 0 0 0 0 0 0 0 0 0 \r\nb 10 0 0 0 0 0 0 0 0 \r\na 0 0 10 0 0 0 0 0 0 \r\n"}));
    Put(scene, "later_duplicate.scene",
        Scene({"3\r\nb\r\na\r\nB\r\n", floor, walls, "1 2 3 \r\n1\r\nB 1 1 1 1 1 1 1 1 1 \r\n"}));
    Put(scene, "unknown_model.scene",
        Scene({"1\r\na\r\n", floor, walls, "0 0 0 \r\n1\r\nb 0 0 0 0 0 0 0 0 0 \r\n"}));
    Put(scene, "empty_list.scene", Scene({"0\r\n", "", "", "0 0 0 \r\n0\r\n"}));
    Put(scene, "bad_object.scene", Scene({"1\r\na\r\n", "a\r\n\r\n2\r\n" + quad, walls, "0 0 0 \r\n0\r\n"}));
}

void SettingsFiles(const fs::path& corpus) {
    const fs::path settings = corpus / "fuzz_settings";
    Put(settings, "every_key.ini",
        "; every key with a value of its own\n[video]\nfullscreen = true\nscale = 3\nvsync = yes\n"
        "texture_compression = off\n\n[mouse]\nsensitivity = 2.5\ninvert_y = on\n");
    Put(settings, "auto_crlf.ini", "[Video]\r\nScale = AUTO\r\ntexture_compression = On ; inline\r\n");
    Put(settings, "bad_and_unknown.ini",
        "[video]\nscale = 0\nfullscreen = maybe\nscal = 2\nvsync\n[sound]\nvolume = 3\n"
        "[mouse]\nsensitivity = 1e999\ninvert_y = true\n  continued\n[video\n");
    // Lines the fuzz target also hands to --set one by one.
    Put(settings, "overrides.ini",
        "video.scale=4\nmouse.invert_y = true\nvideo.texture_compression=sometimes\nscale=2\n"
        "mouse.speed=2\nmouse.sensitivity=0.25\n");
}

void Saves(const fs::path& corpus) {
    const fs::path saves = corpus / "fuzz_save";
    SaveRecord r;
    r.SceneId = "0123456789abcdef";
    r.Position = TVector3{12.5f, 4.0784f, -63.999996f};
    r.Yaw = 359.9f;
    r.Pitch = -81.3f;
    r.FallSpeed = 0.1f;
    r.JumpSpeed = 4.2f;
    r.OnGround = true;
    const std::string good = FormatSaveText(r);
    Put(saves, "good.sav", good);
    Put(saves, "truncated.sav", good.substr(0, good.find("pitch = ") + 5));
    std::string version = good;
    version.replace(version.find("version = 1"), 11, "version = 2");
    Put(saves, "wrong_version.sav", version);
    Put(saves, "bad_lines.sav",
        "version = 1\r\n[section]\r\nscene = 0123456789ABCDEF\r\nx = nan\r\nw = 1\r\non_ground = yes\r\n");
}

// Every event the script reader knows, every way of naming a key, comments, CRLF and blank lines,
// out of frame order; and lines it refuses.
void Scripts(const fs::path& corpus) {
    const fs::path scripts = corpus / "fuzz_script";
    Put(scripts, "every_event.script",
        "# walk, look round, click and leave\n"
        "1 keydown W\n5 keyup w\n2 mousemove 400 300\n3 mousemove -32768 65535   # the range's ends\n"
        "4 buttondown left\n4 buttonup left\n6 buttondown right\n6 buttonup right\n"
        "7 buttondown middle\n7 buttonup middle\n8 keydown 1\n8 keyup 49\n9 keydown 255\n9 keyup 0\n"
        "10 keydown shift\n10 keyup SHIFT\n11 keydown escape\n11 keyup space\n12 keydown end\n"
        "12 keyup left\n13 keydown up\n13 keyup right\n14 keydown down\n14 keyup return\n"
        "2147483647 close\n");
    Put(scripts, "crlf_blank.script", "\r\n# only a comment\r\n\t3 keydown A \r\n\r\n1\tkeyup\tA\r\n2 close");
    Put(scripts, "bad_key.script", "1 keydown W\n2 keydown 256\n");
    Put(scripts, "bad_frame.script", "0 keydown W\n");
    Put(scripts, "bad_event.script", "1 jump\n1 mousemove 1\n");
    Put(scripts, "recording.script",
        "# drask recording: replay it with drask --script FILE\n# version 1.0.0\n# scene 0123456789ABCDEF\n"
        "# set video.fov=60\n# set keys.forward=W, Up\n"
        "1 frametime 0\n2 mousemove 400 345\n2 buttondown left\n2 frametime 17\n3 buttonup left\n"
        "3 frametime 3600000\n4 look -0.5 1e-7\n4 frametime 16\n300 check 12.5 4 -3.25 359.9 -82\n"
        "301 look 0 0\n301 check -0 1e+38 1.4e-45 0.1 -0.3\n");
    Put(scripts, "bad_recording.script",
        "1 frametime -1\n2 frametime 16.5\n3 look 1\n4 look nan 0\n5 check 1 2 3 4\n6 check 1 2 3 4 inf\n");
    Put(scripts, "control_bytes.script", std::string("1 keydown \x1b[31mW\n2 close\0x\n", 27));
}

// OBJ models as modelling tools write them: quads and triangles, groups and objects, texture
// coordinates and normals, relative indexes, a material library (never opened from memory),
// polygons of more corners, points and lines, and a few that Assimp or the import refuses.
void ObjModels(const fs::path& corpus) {
    const fs::path models = corpus / "fuzz_import_obj";
    const std::string cubeCorners =
        "v 0 0 0\nv 2 0 0\nv 2 2 0\nv 0 2 0\nv 0 0 2\nv 2 0 2\nv 2 2 2\nv 0 2 2\n";
    Put(models, "cube_quads.obj",
        "# a cube, counter-clockwise seen from outside\n" + cubeCorners +
            "f 1 4 3 2\nf 5 6 7 8\nf 1 5 8 4\nf 2 3 7 6\nf 4 8 7 3\nf 1 2 6 5\n");
    Put(models, "floor_triangles.obj", "v -10 0 -10\nv 10 0 -10\nv 10 0 10\nv -10 0 10\nf 1 3 2\nf 1 4 3\n");
    Put(models, "groups_uv_normals.obj",
        "mtllib chair.mtl\no chair\ng seat\nv 0 1 0\nv 1 1 0\nv 1 1 1\nv 0 1 1\nvt 0 0\nvt 1 0\nvt 1 1\n"
        "vt 0 1\nvn 0 1 0\nusemtl wood\ns 1\nf 1/1/1 4/4/1 3/3/1 2/2/1\ng leg\nv 0 0 0\nv 0.1 0 0\n"
        "v 0.1 1 0\nv 0 1 0\nf 5//1 6//1 7//1 8//1\ns off\n");
    Put(models, "relative_indexes_crlf.obj",
        "v 0 0 0\r\nv 4 0 0\r\nv 4 0 -4\r\nv 0 0 -4\r\nv -4 0 -4\r\nf -5 -4 -3\r\nf -5 -3 -2\r\n"
        "f 1 4 5\r\n");
    Put(models, "polygon_points_lines.obj",
        "v 0 0 0\nv 2 0 0\nv 3 0 1\nv 2 0 2\nv 0 0 2\nv -1 0 1\nf 1 2 3 4 5 6\np 1\nl 1 2 3\n"
        "v 1e30 0 0\nv 0 1e-30 0\nv 0 0 -3.5e+2\nf 7 8 9\n");
    Put(models, "ridge_and_dart.obj",
        "v 0 0 0\nv 4 0 0\nv 2 2 2\nv 2 0 4\nf 1 3 2\nf 2 3 4\nv 10 0 0\nv 14 0 0\nv 11 0 -1\n"
        "v 10 0 -4\nf 5 6 7\nf 5 7 8\n");
    Put(models, "index_out_of_range.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 9\n");
    Put(models, "no_area.obj", "v 0 0 0\nv 1 0 0\nv 2 0 0\nf 1 2 3\nv 0 0 0\n");
    // A terrain of a few hundred triangles in two groups, so the inputs start a few kilobytes long.
    std::string terrain = "o terrain\ng north\n";
    for (int i = 0; i <= 8; ++i)
        for (int j = 0; j <= 8; ++j)
            terrain +=
                "v " + std::to_string(i) + " " + std::to_string((i * j) % 3) + " " + std::to_string(j) + "\n";
    for (int i = 0; i < 8; ++i) {
        if (i == 4) terrain += "g south\nusemtl grass\n";
        for (int j = 0; j < 8; ++j) {
            const int a = i * 9 + j + 1;
            terrain += "f " + std::to_string(a) + " " + std::to_string(a + 1) + " " + std::to_string(a + 10) +
                       " " + std::to_string(a + 9) + "\n";
        }
    }
    Put(models, "terrain_groups.obj", terrain);
}

// The model reader's answers as the import's child writes them (native byte order), behind the
// byte that picks the target's scale and tile: meshes the import takes, and each way an answer
// can be wrong.
struct AnswerMesh {
    std::vector<float> Vertices; // x, y, z each
    std::vector<std::uint32_t> Corners;
};

template <typename T> void Append(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string Answer(char pick, const std::vector<AnswerMesh>& meshes) {
    std::string out{pick, 'S'};
    Append(out, static_cast<std::uint32_t>(meshes.size()));
    for (const AnswerMesh& mesh : meshes) {
        Append(out, static_cast<std::uint32_t>(mesh.Vertices.size() / 3));
        for (const float c : mesh.Vertices)
            Append(out, c);
        Append(out, static_cast<std::uint32_t>(mesh.Corners.size() / 3));
        for (const std::uint32_t i : mesh.Corners)
            Append(out, i);
    }
    return out;
}

void ImportAnswers(const fs::path& corpus) {
    const fs::path answers = corpus / "fuzz_import_answer";
    const AnswerMesh cube{{0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0, 0, 0, 2, 2, 0, 2, 2, 2, 2, 0, 2, 2},
                          {0, 3, 2, 0, 2, 1, 4, 5, 6, 4, 6, 7, 0, 4, 7, 0, 7, 3,
                           1, 2, 6, 1, 6, 5, 3, 7, 6, 3, 6, 2, 0, 1, 5, 0, 5, 4}};
    const AnswerMesh floor{{-10, 0, -10, 10, 0, -10, 10, 0, 10, -10, 0, 10}, {0, 2, 1, 0, 3, 2}};
    const AnswerMesh fan{{0, 0, 0, 4, 0, 0, 4, 0, -4, 0, 0, -4, -4, 0, -4}, {0, 1, 2, 0, 2, 3, 0, 3, 4}};
    const AnswerMesh ridge{{0, 0, 0, 4, 0, 0, 2, 2, 2, 2, 0, 4}, {0, 2, 1, 1, 2, 3}};
    Put(answers, "cube.answer", Answer(0, {cube}));
    Put(answers, "floor_and_fan_scaled.answer", Answer(1 | 8, {floor, fan}));
    Put(answers, "ridge_tiny_scale.answer", Answer(4 | 16, {ridge, {}}));
    const float huge = 3e38f, nan = std::nanf("");
    Put(answers, "huge_and_nan.answer",
        Answer(5, {{{0, 0, 0, huge, 0, 0, 0, huge, 0, nan, 0, 0}, {0, 1, 2, 0, 3, 2, 2, 1, 0}}}));
    Put(answers, "no_area.answer", Answer(0, {{{0, 0, 0, 1, 0, 0, 2, 0, 0}, {0, 1, 2, 0, 0, 0}}}));
    Put(answers, "no_meshes.answer", Answer(0, {}));
    Put(answers, "corner_out_of_range.answer", Answer(0, {{floor.Vertices, {0, 1, 4}}}));
    const std::string whole = Answer(0, {cube});
    Put(answers, "cut_short.answer", whole.substr(0, whole.size() - 3));
    Put(answers, "left_over.answer", whole + "x");
    Put(answers, "message.answer", std::string("\0E", 2) + "OBJ: unexpected \x1b[31mtoken\r\n");
    Put(answers, "unknown_kind.answer", std::string("\0X", 2) + whole.substr(2));
    Put(answers, "empty.answer", std::string(1, '\0'));
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_fuzz_seeds CORPUS_FOLDER\n");
        return 2;
    }
    Images(argv[1]);
    Scenes(argv[1]);
    SettingsFiles(argv[1]);
    Saves(argv[1]);
    Scripts(argv[1]);
    ObjModels(argv[1]);
    ImportAnswers(argv[1]);
    return 0;
}
