#include "ConsoleForms.h"

#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace pirokel {

void ConsoleForms::Move(FormId form, double leftTwips, double topTwips)
{
    TwipsRectangle& geometry = m_geometry[static_cast<std::size_t>(form)];
    geometry.left = leftTwips;
    geometry.top = topTwips;
}

void ConsoleForms::Resize(FormId form, double widthTwips, double heightTwips)
{
    TwipsRectangle& geometry = m_geometry[static_cast<std::size_t>(form)];
    geometry.width = widthTwips;
    geometry.height = heightTwips;
}

TwipsRectangle ConsoleForms::Geometry(FormId form)
{
    return m_geometry[static_cast<std::size_t>(form)];
}

void ConsoleForms::MessageBox(const std::string& text, const std::string& caption)
{
    std::cerr << caption << ": " << text << '\n';
}

void ConsoleForms::EndProgram(int exitStatus)
{
    // As the windowed program ends after a command-line run: nothing is
    // unloaded, every output is in place, and what is still held is let go
    // of by the system as the process ends.
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(exitStatus);
}

}  // namespace pirokel
