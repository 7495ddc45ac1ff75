/*
 * Drives the log strip through Forms, with two flags standing for the window's state. Showing,
 * clearing, adding a line and asking for visibility each load the strip first, so callers need no
 * order of calls. Unload resets both flags, so the next use starts with a fresh, hidden strip.
 */
#include "Form2.h"

#include "shell/design/ScreenPlacement.h"

namespace pirokel {

Form2::Form2(Forms& forms)
    : m_forms(forms)
{
}

void Form2::Load()
{
    if (m_loaded)
        return;
    m_forms.Load(FormId::Form2);
    m_loaded = true;
    const TwipsRectangle main = m_forms.Geometry(FormId::Form1);
    const TwipsRectangle strip = m_forms.Geometry(FormId::Form2);
    const TwipsRectangle placed = PlaceStrip(main, {strip.width, strip.height}, m_forms.Screens());
    m_forms.Move(FormId::Form2, placed.left, placed.top);
}

void Form2::Show()
{
    Load();
    m_forms.Show(FormId::Form2, ShowMode::Modeless);
    m_shown = true;
}

bool Form2::Visible()
{
    Load();
    return m_shown;
}

void Form2::Unload()
{
    if (!m_loaded)
        return;
    m_forms.Unload(FormId::Form2);
    m_loaded = false;
    m_shown = false;
}

void Form2::Clear()
{
    Load();
    m_forms.ClearLog();
}

void Form2::AddLogLine(const std::string& text, LogSelection selection)
{
    Load();
    m_forms.AddLogLine(text);
    // Line indexes start at zero: once a third line is in, the count is 3 and index 2 is selected.
    if (selection == LogSelection::ToTheNewLine)
        m_forms.SelectLogLine(m_forms.LogLineCount() - 1);
    Echo(text);
}

void Form2::List1DblClick()
{
    Unload();
}

void Form2::EchoTo(std::ostream& output)
{
    m_echo = &output;
}

void Form2::Echo(const std::string& text)
{
    if (m_echo != nullptr)
        *m_echo << text << std::endl;  // flushed, so a terminal shows each line as it comes
}

}  // namespace pirokel
