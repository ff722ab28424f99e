// The options model's one out-of-line member, so the interface has a home in drask_game: its
// table of virtual functions is made here once, and the header belongs to the library that uses it.
#include "game/OptionsModel.h"

OptionsModel::~OptionsModel() = default;
