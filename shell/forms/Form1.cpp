#include "Form1.h"

#include "shell/program/ExitStatus.h"
#include "shell/design/ScreenPlacement.h"
#include "shell/design/WindowShaping.h"

#include "core/LeadingNumber.h"
#include "core/OptionGroups.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <utility>

namespace pirokel {
namespace {

// Positions are kept as single-precision numbers, like the form's own edges.
float ToSingle(double value)
{
    constexpr double largest = std::numeric_limits<float>::max();
    return static_cast<float>(std::clamp(value, -largest, largest));
}

// The decimal text of a single-precision number: integral values, the usual
// case, have no fraction.
std::string SingleText(float value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return std::string(text, result.ptr);
}

}  // namespace

Form1::Form1(Forms& forms, Settings& settings, ConversionWorkspace& workspace, std::ostream& standardOutput,
             std::function<std::string()> currentTime)
    : m_forms(forms)
    , m_settings(settings)
    , m_standardOutput(standardOutput)
    , m_form2(forms)
    , m_version(forms)
    , m_menu(forms, settings, m_form2, m_version, [this] { Unload(); })
    , m_run(forms, settings, workspace, m_form2, m_menu, std::move(currentTime))
{
}

void Form1::Load(const std::optional<std::vector<std::string>>& commandLinePaths)
{
    m_forms.Load(FormId::Form1);
    const float left = ToSingle(LeadingNumber(m_settings.ReadSetting("Location", "Left")));
    const float top = ToSingle(LeadingNumber(m_settings.ReadSetting("Location", "Top")));
    // The disc as SizeWindow makes it, kept on a screen: a stored position
    // may lie on a monitor that is gone.
    const TwipsRectangle placed = PlaceOnScreens({left, top, form1SideTwips, form1SideTwips}, m_forms.Screens());
    m_forms.Move(FormId::Form1, placed.left, placed.top);
    m_forms.Show(FormId::Form1, ShowMode::Modeless);

    for (const OptionGroupRow& row : optionGroups)
        RestoreOption(row);

    LoadRegionData(m_regionData);
    SizeWindow(m_forms, FormId::Form1);
    ShapeWindow(m_regionData, 0, m_forms, FormId::Form1);

    if (!commandLinePaths)
        return;
    // The program ends straight after the run, without unloading Form1, so
    // the stored position stays as it was.
    m_form2.EchoTo(m_standardOutput);
    m_run.RunConversion(*commandLinePaths);
    m_forms.EndProgram(m_run.AnyFileFailed() ? exitFileFailed : exitSuccess);
}

// A value that names no item still leaves its group with one mark (the rules
// are the rows' own: core/OptionGroups.h).
void Form1::RestoreOption(const OptionGroupRow& row)
{
    const std::string section(row.section), key(row.key);
    const std::string value = m_settings.ReadSetting(section, key);
    if (value.empty()) {
        m_settings.WriteSetting(section, key, ItemValue(0));
        m_menu.Check(row.group, 0);
        return;
    }
    m_menu.Check(row.group, ItemNamed(row, value));
}

void Form1::Unload()
{
    WritePosition();
    m_forms.Unload(FormId::Form1);
}

void Form1::WritePosition()
{
    const TwipsRectangle geometry = m_forms.Geometry(FormId::Form1);
    m_settings.WriteSetting("Location", "Left", SingleText(ToSingle(geometry.left)));
    m_settings.WriteSetting("Location", "Top", SingleText(ToSingle(geometry.top)));
}

void Form1::Form1MouseDown(MouseButton button)
{
    // A click gives the disc the keyboard focus, so that the keys of the
    // popup menu reach it.
    switch (button) {
    case MouseButton::Left:
        m_forms.SetFocus(FormId::Form1);
        BeginWindowDrag(m_forms, FormId::Form1, button);
        break;
    case MouseButton::Right:
        m_forms.SetFocus(FormId::Form1);
        m_menu.Popup(std::nullopt);
        break;
    case MouseButton::Middle: break;
    }
}

void Form1::KeyDown(FormId form, Key key, ShiftState shift)
{
    switch (form) {
    case FormId::Form1:
        // The keyboard's way to the popup menu, the Menu key or Shift+F10,
        // opens it at the disc, as the right button opens it at the pointer.
        if (key == Key::Menu || (key == Key::F10 && shift == ShiftState::Held)) {
            const TwipsRectangle disc = m_forms.Geometry(FormId::Form1);
            m_menu.Popup(TwipsPoint{disc.left + disc.width / 2, disc.top + disc.height / 2});
        }
        break;
    case FormId::Form2: break;
    case FormId::frm_Version: m_version.KeyDown(key); break;
    }
}

void Form1::Form1OLEDragDrop(const DroppedData& data)
{
    if (!data.fileList)
        return;
    m_run.RunConversion(*data.fileList);
}

void Form1::QueryUnload(FormId form)
{
    switch (form) {
    case FormId::Form1:
        // Closed by the window system: the position is written as on Exit,
        // and the program ends, since nothing is left to use.
        Unload();
        m_forms.EndProgram(exitSuccess);
        break;
    case FormId::Form2: m_form2.Unload(); break;
    case FormId::frm_Version: m_version.Unload(); break;
    }
}

void Form1::List1DblClick()
{
    m_form2.List1DblClick();
}

void Form1::Command1Click()
{
    m_version.Command1Click();
}

}  // namespace pirokel
