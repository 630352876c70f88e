// The mixer, equaliser, envelope and clip distortion panels go away with their full editors open,
// replaced or hidden, and their modules live on and keep changing. These run under
// AddressSanitizer (scripts/asan.sh) as well as in the normal suite.
#include "modules/ClipDistortion.h"
#include "modules/EQ5.h"
#include "modules/Envelope.h"
#include "modules/Mixer.h"
#include "ui/editors/ClipDistortionFullControls.h"
#include "ui/editors/EQ5FullControls.h"
#include "ui/editors/EnvelopeFullControls.h"
#include "ui/editors/MixerFullControls.h"
#include "ui/panels/ClipDistortionControl.h"
#include "ui/panels/EQ5Control.h"
#include "ui/panels/EnvelopeControl.h"
#include "ui/panels/MixerControl.h"
#include "ui/panels/ModulePanelRig.h"

#include <gtest/gtest.h>

#include <iterator>
#include <vector>

namespace
{
// A module class, its panel class and the parameters the panel follows.
template <typename M, typename P> struct Kind
{
    using Module = M;
    using Panel = P;
};

std::vector<Parameter*> followed(Mixer& m)
{
    std::vector<Parameter*> list(std::begin(m.levelParameters), std::end(m.levelParameters));
    list.insert(list.end(), std::begin(m.panParameters), std::end(m.panParameters));
    return list;
}

std::vector<Parameter*> followed(EQ5& m)
{
    std::vector<Parameter*> list;
    for (auto& binding : eq5DialBindings(m))
        list.push_back(&binding.parameter);
    return list;
}

std::vector<Parameter*> followed(Envelope& m)
{
    std::vector<Parameter*> list{&m.trueMono};
    for (auto& binding : envelopeStageBindings(m))
        list.push_back(&binding.parameter);
    for (auto& binding : envelopeCurveBindings(m))
        list.push_back(&binding.parameter);
    return list;
}

std::vector<Parameter*> followed(ClipDistortion& m)
{
    return {&m.gain, &m.mix, &m.outputFilterCutoff, &m.outputFilterQ, &m.outputFilterMode, &m.outputFilterPosition};
}

template <typename K> class MixEqEnvelopeDistortionPanelsLifetime : public ::testing::Test
{
  protected:
    using Module = typename K::Module;
    using Panel = typename K::Panel;

    void SetUp() override
    {
        module = rig.template place<Module>(6);
        panel = rig.template panel<Panel>(6);
        ASSERT_NE(panel, nullptr);
        panel->setBounds(0, 0, 250, 300);
    }

    // Moves every parameter the panel follows, as a module preset would.
    void changeEveryParameter()
    {
        for (auto* parameter : followed(*module))
            parameter->setValue(parameter->getValue() == parameter->max ? parameter->min : parameter->max);
    }

    ModulePanelRig rig;
    std::shared_ptr<Module> module;
    Panel* panel = nullptr;
};

using Kinds = ::testing::Types<Kind<Mixer, MixerControl>, Kind<EQ5, EQ5Control>, Kind<Envelope, EnvelopeControl>,
                               Kind<ClipDistortion, ClipDistortionControl>>;
TYPED_TEST_SUITE(MixEqEnvelopeDistortionPanelsLifetime, Kinds);

TYPED_TEST(MixEqEnvelopeDistortionPanelsLifetime, RemovedWithAReplacedAndHiddenEditor)
{
    auto& r = this->rig;
    r.openEditor(*this->panel);
    // The window deletes the first editor when it takes the second.
    auto* second = r.reopenEditor(*this->panel);
    ASSERT_EQ(this->panel->fullEditor, second);
    this->changeEveryParameter();
    this->panel->fullControlsWindow.closeButtonPressed();
    this->changeEveryParameter();

    Control::removeFromGrid(this->panel);
    uitest::pumpMessages(20);
    this->changeEveryParameter();
    EXPECT_EQ(r.layout->getControls().size(), 0);
}

TYPED_TEST(MixEqEnvelopeDistortionPanelsLifetime, DroppedByTheGridWhileItsModuleStays)
{
    auto& r = this->rig;
    r.openEditor(*this->panel);
    this->panel->detachFromModule();
    this->changeEveryParameter();
    r.layout->setAudioSlot(6, std::make_shared<EmptySlot>(6, r.layout.get()));
    uitest::pumpMessages(20);
    this->changeEveryParameter();

    // A new panel for the same module takes the listeners over and shows the module's values.
    r.layout->setAudioSlot(6, r.layout->createControl(this->module, 6));
    auto* again = r.template panel<typename TestFixture::Panel>(6);
    ASSERT_NE(again, nullptr);
    r.openEditor(*again);
    this->changeEveryParameter();
    EXPECT_NE(again->fullEditor, nullptr);
}
} // namespace
