#include "engine/Input.h"

Input::Input(std::string n, std::string sn, bool merge, SynthComponent* o)
    : name(std::move(n)), shortName(std::move(sn)), owner(o), mergeMono(merge)
{
}

std::shared_ptr<Input> makeInput(const char* name, const char* shortName, bool mergeMono, SynthComponent* owner)
{
    return std::make_shared<Input>(name, shortName, mergeMono, owner);
}
