// A model's collision boxes: one axis-aligned box per quad of its object file, filled at load.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct TCollisionBox {
    float X1 = 0, Z1 = 0, X2 = 0, Z2 = 0, Y1 = 0, Y2 = 0;
};

class TCollision {
  public:
    // Boxes beyond this are refused.
    static constexpr std::int32_t MaxBoxes = 2000000;

    explicit TCollision(std::string name) : Name(std::move(name)) {}
    virtual ~TCollision() = default;

    // Appends the box spanning x1..x2 and z1..z2 from height y1 up by h, and returns its index,
    // or -1 (changing nothing) when MaxBoxes are held. A height of 0 or NaN is a flat quad: its
    // base drops by 0.15; a negative height counts by its size; every height ends at least 0.5.
    // The low sides grow out by Margin and the high sides by twice Margin.
    std::int32_t AddBox(float x1, float y1, float z1, float x2, float h, float z2);
    // Room for `more` boxes (never past MaxBoxes), so a file's worth of AddBox grows nothing.
    void Reserve(std::size_t more);

    float Margin = 0.8f; // the owning model sets 0 right after creation
    std::int32_t Count = 0;
    std::string Name;
    std::vector<TCollisionBox> Boxes;
};
