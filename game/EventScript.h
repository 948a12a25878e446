#pragma once
// A dialog script of quests and NPCs parsed into its commands: text characters become LETTER
// commands, bracketed words with their "name;value|name;value" arguments become commands of
// their own. Words are not checked here: the event manager looks them up when they run.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

class CEventScript
{
public:
	using TArgument = std::pair<std::string, std::string>;	// name, value

	struct SEventCommand
	{
		std::string            strCommand;
		std::vector<TArgument> vecArguments;
	};

	enum
	{
		COMMAND_TEXT_LIMIT   = 1024,		// bytes between the brackets: this many or more fail
		ARGUMENT_NAME_LIMIT  = 32,			// bytes of a name
		ARGUMENT_VALUE_LIMIT = 500,			// bytes of a value
		SCRIPT_TEXT_LIMIT    = 256 * 1024,	// a longer script is refused whole
	};

	// The text up to its first zero byte or uLength. Any earlier commands are dropped first. A
	// failure writes its error line (none for an empty text) and leaves no commands.
	bool Parse(const char* c_pcText, size_t uLength);
	// "name;value|..." into rvecOut (appended). False with an error line on an empty name or a
	// name or value over its limit.
	static bool ParseArguments(const char* c_pcText, size_t uLength, std::vector<TArgument>& rvecOut);

	void   Clear()                   { m_kCommands.clear(); }
	bool   IsEmpty() const           { return m_kCommands.empty(); }
	size_t GetCommandCount() const   { return m_kCommands.size(); }
	const SEventCommand& GetCommand(size_t uIndex) const { return m_kCommands[uIndex]; }	// uIndex below the count
	const SEventCommand* PeekFront() const { return m_kCommands.empty() ? nullptr : &m_kCommands.front(); }
	bool   PopFront(SEventCommand* pkOut);	// false when there is none

	// The value of the first argument of exactly that name; "" when there is none.
	static const std::string& GetArgument(const SEventCommand& c_rkCommand, const char* c_szName);
	static int   GetIntArgument(const SEventCommand& c_rkCommand, const char* c_szName);	// 0 when absent or not a number
	static float GetFloatArgument(const SEventCommand& c_rkCommand, const char* c_szName);

private:
	bool __ParseCommand(const char* c_pcBegin, const char* c_pcEnd, const std::string& c_rstrWhole);

	std::deque<SEventCommand> m_kCommands;
};
