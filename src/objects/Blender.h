// Room for models exported from Blender: polygons and the game object holding them. Nothing
// reads such data yet; a primitive list can hold and copy it.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct TPoligon {
    std::string Name;
    std::array<float, 9> Values{};
};

// Copies share one polygon array, as the whole game object is copied by value: the array goes
// with the last record that refers to it.
struct TPoligons {
    std::shared_ptr<std::vector<TPoligon>> Items;
};

struct TGameObj {
    std::array<float, 5> Values{};
    TPoligons Poligons;
};
