/*
 * Holds compiled expressions next to their source strings and tests texts against them in list
 * order. load and add fill both vectors in step, so equal positions belong together.
 */
#include "Projects/Worldhost/Social/MaskWordList.h"

#include <fstream>

bool MaskWordList::load(const char* filename, Engine::ConsoleLogger& logger) {
    std::ifstream file(filename != nullptr ? filename : "");
    if (!file) {
        logger.error("Load %s failed.", filename != nullptr ? filename : "");
        return false;
    }
    // Built apart from the members, so that a bad line halfway through the file leaves the current
    // list in force.
    std::vector<std::string> words;
    std::vector<boost::regex> expressions;
    std::string line;
    int lineNumber = 0;
    while (std::getline(file, line)) {
        ++lineNumber;
        while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.pop_back();
        if (line.empty())
            logger.log("%s line %d is empty: every text is refused.", filename, lineNumber);
        // The wrapping lets a line match anywhere in a text: "bad" becomes "^.*bad.*$" and hits
        // "xbady".
        std::string expression = "^.*" + line + ".*$";
        try {
            expressions.emplace_back(expression);
        } catch (const boost::regex_error& error) {
            logger.error("Load %s failed: line %d is not a valid expression (%s).", filename,
                         lineNumber, error.what());
            return false;
        }
        words.push_back(std::move(expression));
    }
    mWords = std::move(words);
    mExpressions = std::move(expressions);
    return true;
}

bool MaskWordList::add(const std::string& expression, Engine::ConsoleLogger& logger) {
    try {
        // Compiled first: if this throws, neither vector has grown.
        mExpressions.emplace_back(expression);
    } catch (const boost::regex_error& error) {
        logger.error("Mask word %s is not a valid expression (%s).", expression.c_str(),
                     error.what());
        return false;
    }
    mWords.push_back(expression);
    return true;
}

void MaskWordList::clear() {
    mWords.clear();
    mExpressions.clear();
}

bool MaskWordList::matches(const char* text) const {
    if (text == nullptr) return false;
    const std::string subject(text);
    for (const boost::regex& expression : mExpressions) {
        try {
            // regex_match needs the whole subject to match, so an expression from add, which is
            // not wrapped, does not hit a longer text that merely contains it.
            if (boost::regex_match(subject, expression)) return true;
        } catch (const std::runtime_error&) {
            // An expression too complex for this text: counted as a hit, the safe answer.
            return true;
        }
    }
    return false;
}
