#include "engine/Input.h"

#include <algorithm>

Input::Input(std::string n, std::string sn, bool merge, SynthComponent* o)
    : name(std::move(n)), shortName(std::move(sn)), owner(o), mergeMono(merge),
      frames(new float[static_cast<size_t>((maxRunLength + 1) * frameStride)]())
{
}

void Input::clearAll() noexcept
{
    clear();
    std::fill(frames.get(), frames.get() + (maxRunLength + 1) * frameStride, 0.0f);
    writtenLanes = 0;
    lateLanes = 0;
}

std::shared_ptr<Input> makeInput(const char* name, const char* shortName, bool mergeMono, SynthComponent* owner)
{
    return std::make_shared<Input>(name, shortName, mergeMono, owner);
}
