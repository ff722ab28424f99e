// The game's sounds over the mixer: what the walk, the jump, the landing and the menu play.
#include "game/GameSound.h"

#include "common/Files.h"
#include "game/Startup.h"
#include "textures/TextureRegistry.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <string>

namespace {
// Play, WalkEvents and the loading code all work on this one object. A load assigns over it in
// place, so a reference to it stays good while the sets inside are replaced.
GameSoundState GameSoundData;

void Warn(const std::string& text) {
    std::cerr << "drask: warning: " << text << std::endl;
}

// Decodes each file once per load, however many sets name it.
class SetLoader {
  public:
    explicit SetLoader(const std::string& listName) : ListName(listName) {}

    // Files that gave no buffer are left out, so a set can hold fewer buffers than the list names,
    // or none, which Play treats as silence.
    LoadedSoundSet Load(const SoundSet& set) {
        LoadedSoundSet loaded;
        for (const SoundFileRef& file : set.Files)
            if (const SoundBuffer buffer = Buffer(file)) loaded.Buffers.push_back(buffer);
        return loaded;
    }

    SoundBuffer Buffer(const SoundFileRef& file) {
        const auto known = Decoded.find(file.Path);
        if (known != Decoded.end()) return known->second;
        std::string error;
        const SoundBuffer buffer = LoadSoundFile(file.Path, error);
        if (buffer == 0) Warn(SoundFileFault(ListName, file, error));
        // A failed file is remembered too, as 0, so a second set naming it neither tries it again
        // nor repeats the warning.
        Decoded.emplace(file.Path, buffer);
        return buffer;
    }

  private:
    std::string ListName;
    std::map<std::string, SoundBuffer> Decoded;
};

// Takes the set by reference because the index picked is kept in it for the next call.
void Play(LoadedSoundSet& set, float gain, SoundGroup group) {
    if (set.Buffers.empty()) return;
    GameSoundState& s = GameSoundData;
    set.Last = PickSoundIndex(static_cast<int>(set.Buffers.size()), set.Last, s.Random);
    PlaySound(set.Buffers[static_cast<std::size_t>(set.Last)], gain, group);
}

void PlayFootstep(const TVector3& centre) {
    GameSoundState& s = GameSoundData;
    const std::int32_t texture = TextureUnderFeet(Engine().World, centre);
    // SurfaceTextures and Surfaces run in parallel. The first matching set with a decoded file
    // wins; with no match, or no surface found (-1, which is never stored), the general footsteps
    // play.
    for (std::size_t i = 0; i < s.Surfaces.size(); ++i)
        if (s.SurfaceTextures[i] == texture && !s.Surfaces[i].Buffers.empty()) {
            Play(s.Surfaces[i], 1, SoundGroup::Effects);
            return;
        }
    Play(s.Footsteps, 1, SoundGroup::Effects);
}

// The walk of one game frame, from the state the previous one left.
void WalkEvents(bool flying) {
    GameSoundState& s = GameSoundData;
    const TCamera& camera = Engine().MainCamera;
    const PlayerState& player = Player();
    const TVector3 now = camera.Position;
    if (s.Tracking && !flying) {
        // Only x and z count, so falling or being lifted adds nothing to the stride.
        const double dx = now.x - s.LastPosition.x, dz = now.z - s.LastPosition.z;
        const float walked = static_cast<float>(std::sqrt(dx * dx + dz * dz));
        // Take-off is the one moment the jump speed grows; the physics only ever lowers it.
        if (camera.JumpSpeed > s.LastJumpSpeed)
            Play(s.Events[std::size_t(SoundEvent::Jump)], 1, SoundGroup::Effects);
        bool landedHard = false;
        if (player.OnGround && !s.WasOnGround) {
            // The fall speed of the landing step is still held until the next step clears it.
            const float speed = StepGravity + camera.FallSpeed - camera.JumpSpeed;
            if (speed >= LandingMinSpeed) {
                // A landing at 3.6 plays at 3.6 / 6 = 0.6 of full volume, the softest thud, at
                // 1.5, at 0.25, and 6 or more at 1. A slower landing falls through to the walking
                // branches below.
                Play(s.Events[std::size_t(SoundEvent::Land)], std::min(1.0f, speed / LandingFullSpeed),
                     SoundGroup::Effects);
                landedHard = true;
            }
        }
        if (landedHard) {
            s.StepDistance = 0; // the thud was the step
        } else if (player.OnGround && walked > 0 && walked <= MaxWalkPerFrame) {
            // A longer move matches neither this branch nor the next, so the stride under way is
            // kept as it was.
            s.StepDistance += walked;
            if (s.StepDistance >= StrideLength) {
                // The remainder carries over to keep the pace even: 4.5 + 1.2 = 5.7 sounds one
                // step and leaves 0.7. The stored distance is below 5 and a move at most 5, so no
                // frame can owe two steps.
                s.StepDistance = std::fmod(s.StepDistance, StrideLength);
                PlayFootstep(now);
            }
        } else if (player.OnGround && walked == 0) {
            s.StepDistance = StrideLength - FirstStepDistance;
        }
    }
    // Noted after the comparisons, and while flying as well, so the first walking frame after a
    // flight measures from where the flight ended.
    s.Tracking = true;
    s.LastPosition = now;
    s.WasOnGround = player.OnGround;
    s.LastJumpSpeed = camera.JumpSpeed;
}
} // namespace

GameSoundState& GameSound() {
    return GameSoundData;
}
void ResetGameSound() {
    GameSoundData = GameSoundState{};
}

void StartGameSound(bool wanted) {
    GameSoundData.Wanted = wanted;
}

namespace {
void ReadGameSounds() {
    GameSoundState& s = GameSoundData;
    FreeSounds();
    // One number drawn from the old generator seeds the new one. Without it each load would go
    // back to the default seed and repeat the same picks.
    const std::uint64_t keep = s.Random();
    s = GameSoundState{};
    s.Wanted = true;
    s.Random.seed(static_cast<std::uint32_t>(keep));
    // Set before the list is read, so a missing or broken list is not read again every frame.
    s.Loaded = true;

    SoundListData list;
    std::string listName;
    try {
        if (!ReadGameSoundList(list, listName)) return;
    } catch (const DataError& error) {
        Warn(SoundListFault(error));
        return;
    }
    for (const std::string& warning : list.Warnings)
        Warn(warning);

    // One loader serves the events, footsteps, surfaces and emitters, since its memory of decoded
    // files lasts only as long as it does.
    SetLoader loader(listName);
    for (std::size_t e = 0; e < SoundEventCount; ++e)
        s.Events[e] = loader.Load(list.Events[e]);
    s.Footsteps = loader.Load(list.Footsteps);
    const TextureRegistry& textures = Textures();
    for (const SurfaceSteps& surface : list.Surfaces) {
        std::int32_t index = -1;
        // A negative count is raised to 0 before the cast, which would otherwise turn it into a
        // huge number.
        const std::size_t count = std::min(static_cast<std::size_t>(std::max(textures.TextureCount, 0)),
                                           textures.TextureNames.size());
        for (std::size_t t = 0; t < count && index < 0; ++t)
            if (SurfaceMatches(surface.Texture, textures.TextureNames[t]))
                index = static_cast<std::int32_t>(t);
        if (index < 0) {
            Warn(UnknownSurfaceFault(listName, surface));
            continue;
        }
        // Both lists grow together, and only once a texture was found, so their indices stay
        // matched.
        s.SurfaceTextures.push_back(index);
        s.Surfaces.push_back(loader.Load(surface.Steps));
    }
    for (const EmitterRecord& e : list.Emitters) {
        const SoundBuffer buffer = loader.Buffer(e.File);
        // A buffer of 0 was already reported by the loader, so only a refused emitter is warned of
        // here.
        if (buffer != 0 && !AddEmitter(buffer, e.X, e.Y, e.Z, e.Radius, e.Volume))
            Warn(listName + ":" + std::to_string(e.File.Line) +
                 ": the audio device has no source left for this "
                 "emitter; it stays silent");
    }
}

// Before any scene the menu's click needs the list: it is read at the first frame, and the first
// scene keeps what that read, so a run that starts a game reads and decodes it once and warns of
// each bad sound once.
void ReadGameSoundsForMenu() {
    ReadGameSounds();
    // Must follow the read, which resets the whole state, this flag included.
    GameSoundData.ReadForMenu = true;
}
} // namespace

void LoadGameSounds() {
    GameSoundState& s = GameSoundData;
    if (!s.Wanted) return;
    if (s.ReadForMenu) {
        s.ReadForMenu = false;
        s.Tracking = false; // the walk starts afresh with the scene, as after a read
        return;
    }
    ReadGameSounds();
}

void PlayMenuClick() {
    if (!GameSoundData.Wanted) return;
    if (!GameSoundData.Loaded) ReadGameSoundsForMenu();
    Play(GameSoundData.Events[std::size_t(SoundEvent::MenuClick)], 1, SoundGroup::Menu);
}

void GameSoundFrame(bool gameFrame, bool menuShown, bool flying, float frameTime) {
    if (!MixerOpen()) return;
    if (GameSoundData.Wanted) {
        // Comes before WalkEvents, because the read clears Tracking and would discard a walk just
        // noted.
        if (!GameSoundData.Loaded) ReadGameSoundsForMenu();
        if (gameFrame) WalkEvents(flying);
        const TCamera& camera = Engine().MainCamera;
        const TVector3 p = camera.Position;
        SetListener(p.x, p.y + camera.EyeHeight, p.z, camera.Yaw, camera.Pitch);
        PauseGameSounds(menuShown);
    }
    // Runs even when the game's own sounds are not wanted; only a closed mixer stops it.
    AdvanceCapture(frameTime);
}

// Tests every triangle of every object in use. PlayFootstep calls it only when a step is due, so
// that cost falls on each footstep, not each frame.
std::int32_t TextureUnderFeet(const TRender& world, const TVector3& centre) {
    float bestHeight = -INFINITY;
    std::int32_t best = -1;
    const double px = centre.x, pz = centre.z;
    const float lowest = centre.y - ViewerRadius - FeetReach;
    for (std::uint32_t o = 0; o < ObjectsInUse(world); ++o) {
        const TObj& obj = world.Objects[o];
        const std::uint32_t triangles = std::min<std::uint32_t>(obj.TriangleCount, obj.Triangles.size());
        for (std::uint32_t t = 0; t < triangles; ++t) {
            const TTriangle& tri = obj.Triangles[t];
            if (tri.First >= obj.Vertices.size() || tri.Second >= obj.Vertices.size() ||
                tri.Third >= obj.Vertices.size())
                continue;
            const TVector3 &a = obj.Vertices[tri.First], &b = obj.Vertices[tri.Second],
                           &c = obj.Vertices[tri.Third];
            // Seen from above: the edge functions of the outline; upward-facing triangles run one way.
            const double abx = b.x - a.x, abz = b.z - a.z, acx = c.x - a.x, acz = c.z - a.z;
            const double area = abx * acz - abz * acx;
            if (std::fabs(area) < 1e-9) continue; // a wall, or no triangle at all
            // u and v are the weights of b and c. With a (0,0), b (4,0), c (0,4) in x and z and
            // the point at (1,2), area is 16, u 0.25 and v 0.5; their sum 0.75 is within 1, so the
            // point is inside. Dividing by the signed area makes either winding pass.
            const double u = ((px - a.x) * acz - (pz - a.z) * acx) / area;
            const double v = (abx * (pz - a.z) - abz * (px - a.x)) / area;
            // Written as a negation so that a NaN weight is rejected too.
            if (!(u >= 0 && v >= 0 && u + v <= 1)) continue;
            const float height = static_cast<float>(a.y + u * (b.y - a.y) + v * (c.y - a.y));
            // Surfaces above the centre, such as ceilings, are passed over; of two at the same
            // height the first found stays.
            if (height > centre.y || height < lowest || height <= bestHeight) continue;
            bestHeight = height;
            // Two triangles in a row share one quad entry: 6 and 7 both read entry 3. Without an
            // entry the object's own texture is used.
            const std::size_t quad = t / 2;
            best = quad < obj.QuadTextures.size() ? obj.QuadTextures[quad] : obj.Texture;
        }
    }
    return best;
}

int PickSoundIndex(int count, int last, std::mt19937& random) {
    // An empty set also gives 0, which is no valid index, so the caller must rule that out first,
    // as Play does.
    if (count <= 1) return 0;
    const bool lastValid = last >= 0 && last < count;
    // With a valid last, the draw covers one value fewer, and results from last upward move up by
    // one. For count 4 and last 1, draws 0, 1, 2 become 0, 2, 3, each equally likely, with no
    // redraw.
    std::uniform_int_distribution<int> pick(0, lastValid ? count - 2 : count - 1);
    const int index = pick(random);
    return lastValid && index >= last ? index + 1 : index;
}
