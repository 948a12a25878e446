/*
 * Keeps the player's contact names in step with announced changes and passes each accepted change
 * on to a script handler. An announcement first has its name checked, then updates its container,
 * and last calls the handler, so a script that asks back from inside the call already sees the new
 * state. The containers are updated even when no handler is set. For guild members,
 * RefreshGuildMember can replay the stored state to a handler set later; the other lists have no
 * such replay here.
 */
#include "social/PythonMessenger.h"

#include "base/Debug.h"

#include <cstring>

CPythonMessenger::CPythonMessenger() = default;
CPythonMessenger::~CPythonMessenger() = default;

bool CPythonMessenger::__IsValidName(const char* c_szOperation, const char* c_szName)
{
	// A null name is refused silently; only an overlong one leaves a trace line.
	if (!c_szName)
		return false;
	const size_t c_uLength = std::strlen(c_szName);
	// The length is in bytes, and the limit itself is allowed: 24 passes, 25 is skipped. An empty
	// name passes too.
	if (c_uLength > NAME_MAX_LEN)
	{
		TraceError("CPythonMessenger::%s: a name of %u characters (at most %u) skipped", c_szOperation, unsigned(c_uLength),
		           unsigned(NAME_MAX_LEN));
		return false;
	}
	return true;
}

template <typename... TArgs>
void CPythonMessenger::__Call(const char* c_szMethod, const char* c_szFormat, TArgs... args)
{
	if (!m_kHandler)
		return;
	// The handler may replace itself from inside the call: keep it alive until the call returns.
	PyObject* poHandler = m_kHandler.Get();
	// Get() adds no reference. If the script calls SetMessengerHandler during the call, the member
	// drops its own reference, and this one keeps the object alive until Py_DECREF.
	Py_INCREF(poHandler);
	PyCallMethod(poHandler, c_szMethod, K4Py_BuildValue(c_szFormat, args...));
	Py_DECREF(poHandler);
}

void CPythonMessenger::__OnLogin(int iList, const char* c_szName)     { __Call("OnLogin", "(is)", iList, c_szName); }
void CPythonMessenger::__OnLogout(int iList, const char* c_szName)    { __Call("OnLogout", "(is)", iList, c_szName); }
void CPythonMessenger::__OnRemoveList(int iList, const char* c_szName) { __Call("OnRemoveList", "(is)", iList, c_szName); }

void CPythonMessenger::OnFriendLogin(const char* c_szName)
{
	if (!__IsValidName("OnFriendLogin", c_szName))
		return;
	m_kFriends.insert(c_szName);
	__OnLogin(MESSENGER_LIST_FRIEND, c_szName);
}

void CPythonMessenger::OnFriendLogout(const char* c_szName)
{
	if (!__IsValidName("OnFriendLogout", c_szName))
		return;
	// Logging out inserts as well: the set records who is a friend, not who is online, so a friend
	// first announced as offline becomes known here. Repeats leave the set unchanged but still
	// reach the handler.
	m_kFriends.insert(c_szName);
	__OnLogout(MESSENGER_LIST_FRIEND, c_szName);
}

void CPythonMessenger::OnFriendMobile(const char* c_szName, uint8_t byFlag)
{
	if (!__IsValidName("OnFriendMobile", c_szName))
		return;
	m_kFriends.insert(c_szName);
	__Call("OnMobile", "(isi)", int(MESSENGER_LIST_FRIEND), c_szName, int(byFlag));
}

void CPythonMessenger::RemoveFriend(const char* c_szName)
{
	if (!__IsValidName("RemoveFriend", c_szName))
		return;
	// Erasing an unknown name does nothing, yet the handler is told all the same.
	m_kFriends.erase(c_szName);
	__OnRemoveList(MESSENGER_LIST_FRIEND, c_szName);
}

void CPythonMessenger::OnList0Login(const char* c_szName)
{
	if (!__IsValidName("OnList0Login", c_szName))
		return;
	m_kList0.insert(c_szName);
	__OnLogin(MESSENGER_LIST_0, c_szName);
}

void CPythonMessenger::OnList0Logout(const char* c_szName)
{
	if (!__IsValidName("OnList0Logout", c_szName))
		return;
	m_kList0.insert(c_szName);
	__OnLogout(MESSENGER_LIST_0, c_szName);
}

void CPythonMessenger::OnBlockLogin(const char* c_szName)
{
	if (!__IsValidName("OnBlockLogin", c_szName))
		return;
	m_kBlocked.insert(c_szName);
	__OnLogin(MESSENGER_LIST_BLOCK, c_szName);
}

void CPythonMessenger::OnBlockLogout(const char* c_szName)
{
	if (!__IsValidName("OnBlockLogout", c_szName))
		return;
	m_kBlocked.insert(c_szName);
	__OnLogout(MESSENGER_LIST_BLOCK, c_szName);
}

void CPythonMessenger::RemoveBlock(const char* c_szName)
{
	if (!__IsValidName("RemoveBlock", c_szName))
		return;
	m_kBlocked.erase(c_szName);
	__OnRemoveList(MESSENGER_LIST_BLOCK, c_szName);
}

void CPythonMessenger::__SetGuildMember(const char* c_szName, uint8_t byOnline)
{
	// Adds the member or overwrites the flag, so a name never appears twice.
	m_kGuildMembers[c_szName] = byOnline;
	if (byOnline)
		__OnLogin(MESSENGER_LIST_GUILD, c_szName);
	else
		__OnLogout(MESSENGER_LIST_GUILD, c_szName);
}

void CPythonMessenger::OnGuildMemberLogin(const char* c_szName)
{
	if (__IsValidName("OnGuildMemberLogin", c_szName))
		__SetGuildMember(c_szName, 1);
}

void CPythonMessenger::OnGuildMemberLogout(const char* c_szName)
{
	if (__IsValidName("OnGuildMemberLogout", c_szName))
		__SetGuildMember(c_szName, 0);
}

void CPythonMessenger::AppendGuildMemberIfAbsent(const char* c_szName)
{
	// A known member keeps its flag, so one already online isn't set back to offline, and the
	// handler hears nothing.
	if (!__IsValidName("AppendGuildMemberIfAbsent", c_szName) || m_kGuildMembers.count(c_szName))
		return;
	__SetGuildMember(c_szName, 0);
}

void CPythonMessenger::RemoveGuildMember(const char* c_szName)
{
	if (!__IsValidName("RemoveGuildMember", c_szName))
		return;
	m_kGuildMembers.erase(c_szName);
	__OnRemoveList(MESSENGER_LIST_GUILD, c_szName);
}

void CPythonMessenger::RemoveAllGuildMember()
{
	m_kGuildMembers.clear();
	// One call for the whole list instead of one OnRemoveList for each member.
	__Call("OnRemoveAllList", "(i)", int(MESSENGER_LIST_GUILD));
}

void CPythonMessenger::RefreshGuildMember()
{
	// A copy: the handler may change the members while it is told about them.
	const std::map<std::string, uint8_t> c_kMembers = m_kGuildMembers;
	for (const auto& c_rk : c_kMembers)
		if (c_rk.second)
			__OnLogin(MESSENGER_LIST_GUILD, c_rk.first.c_str());
		else
			__OnLogout(MESSENGER_LIST_GUILD, c_rk.first.c_str());
}

bool CPythonMessenger::IsFriendByName(const char* c_szName) const { return c_szName && m_kFriends.count(c_szName); }
bool CPythonMessenger::IsBlockByName(const char* c_szName) const  { return c_szName && m_kBlocked.count(c_szName); }

void CPythonMessenger::Destroy()
{
	// The handler isn't told, unlike in RemoveAllGuildMember, so what it shows doesn't change
	// through this call.
	m_kFriends.clear();
	m_kGuildMembers.clear();
}

void CPythonMessenger::SetMessengerHandler(PyObject* poHandler)
{
	// None is stored as null, so __Call returns early instead of calling methods on None.
	m_kHandler.Set(poHandler == Py_None ? nullptr : poHandler);
}
