#include "CommandLine.h"

namespace pirokel {

// Scans once, keeping the token in progress at the back of tokens. An empty result means either
// that there was nothing but blanks or that the quoting was refused. A tab is no separator and
// becomes part of a token.
std::vector<std::string> SplitCommandLine(std::string_view argumentText)
{
    if (argumentText.find_first_not_of(' ') == std::string_view::npos)
        return {};

    enum class State { BetweenTokens, InBareToken, InQuotedToken };
    State state = State::BetweenTokens;
    std::vector<std::string> tokens;

    // The quotes that open, close or double the quoting go into the token too;
    // only the outer pair is taken off once the scan is over.
    for (std::size_t i = 0; i < argumentText.size(); ++i) {
        const char character = argumentText[i];
        const bool isLast = i + 1 == argumentText.size();
        switch (state) {
        case State::BetweenTokens:
            if (character == ' ')
                break;
            // Only a quote that begins a token opens quoting; in a bare token it is an ordinary
            // character, so a"b stays a"b.
            tokens.emplace_back(1, character);
            state = character == '"' ? State::InQuotedToken : State::InBareToken;
            break;
        case State::InBareToken:
            if (character == ' ')
                state = State::BetweenTokens;
            else
                tokens.back() += character;
            break;
        case State::InQuotedToken:
            if (character != '"') {
                tokens.back() += character;
            } else if (!isLast && argumentText[i + 1] == '"') {
                // One quote stands for the doubled pair, and the second is skipped so that it
                // cannot close the quoting: "a""b" is held as "a"b" and ends as a"b.
                tokens.back() += '"';
                ++i;
            } else if (isLast || argumentText[i + 1] == ' ') {
                // The quoting is closed; the token goes on as a bare one until a blank.
                tokens.back() += '"';
                state = State::InBareToken;
            } else {
                // A quoted path glued to further text, like "a"b.
                return {};
            }
            break;
        }
    }

    // A token of one quote has no outer pair to take off and stays as it is:
    // the refusal line then shows the quote the user typed.
    for (std::string& token : tokens) {
        // Both ends must be quotes, so an unclosed "a b keeps its opening quote. The two
        // characters of "" leave an empty token, which stays in the list.
        if (token.size() >= 2 && token.front() == '"' && token.back() == '"')
            token = token.substr(1, token.size() - 2);
    }
    return tokens;
}

std::vector<std::string> PathsFromArguments(int argc, const char* const* argv)
{
    std::vector<std::string> paths;
    if (argv == nullptr)
        return paths;
    // Entry 0 is the program's name by convention; a null entry ends the list even before argc is
    // reached.
    for (int i = 1; i < argc && argv[i] != nullptr; ++i)
        paths.emplace_back(argv[i]);
    return paths;
}

}  // namespace pirokel
