#pragma once
// The insult words of the chat: a check whether a text holds one and the masking of those it
// holds. Words are compared without regard to the case of ASCII letters, over the word's length
// and never past the text's end; the scan steps one byte, or two from a byte of 128 or more (a
// double-byte character), never past the end either. Empty words are never matched.
#include <cstddef>
#include <string>
#include <vector>

class CInsultChecker
{
public:
	explicit CInsultChecker(const std::vector<std::string>& c_rkWords) : m_rkWords(c_rkWords) {}

	// True when an insult word starts at any scanned position of the text's uLength bytes.
	bool IsInsultIn(const char* c_pcText, size_t uLength) const;
	// Overwrites every insult word found at a scanned position with as many "*" (words tried in
	// list order, the first match taken), then goes on after it.
	void FilterInsult(char* pcText, size_t uLength) const;

private:
	// The length of the first word that matches at the position; 0 for none.
	size_t __MatchAt(const char* c_pcText, size_t uLeft) const;
	static size_t __Step(const char* c_pcText, size_t uLeft);

	const std::vector<std::string>& m_rkWords;
};
