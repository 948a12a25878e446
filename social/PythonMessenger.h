#pragma once
// The messenger: the names of the player's contact lists as the server announces them (list 0,
// the friends, the guild members with an online flag each, the blocked names), every change told
// to one script handler, which draws the messenger window. The sets record membership only; the
// guild members keep their online flag. The handler is held with a reference of its own until
// it is replaced. Names longer than NAME_MAX_LEN are skipped with a line. Main thread only.
#include "base/Singleton.h"
#include "script/PythonUtils.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

class CPythonMessenger : public CSingleton<CPythonMessenger>
{
public:
	enum EList
	{
		MESSENGER_LIST_0      = 0,
		MESSENGER_LIST_FRIEND = 1,
		MESSENGER_LIST_GUILD  = 2,
		MESSENGER_LIST_BLOCK  = 3,
	};
	enum { NAME_MAX_LEN = 24 };

	CPythonMessenger();
	~CPythonMessenger() override;

	void OnFriendLogin(const char* c_szName);
	void OnFriendLogout(const char* c_szName);
	void OnFriendMobile(const char* c_szName, uint8_t byFlag);
	void RemoveFriend(const char* c_szName);
	void OnList0Login(const char* c_szName);
	void OnList0Logout(const char* c_szName);
	void OnBlockLogin(const char* c_szName);
	void OnBlockLogout(const char* c_szName);
	void RemoveBlock(const char* c_szName);
	void OnGuildMemberLogin(const char* c_szName);
	void OnGuildMemberLogout(const char* c_szName);
	void AppendGuildMemberIfAbsent(const char* c_szName);	// added as offline; nothing for a member
	void RemoveGuildMember(const char* c_szName);
	void RemoveAllGuildMember();
	void RefreshGuildMember();								// every member in name order
	bool IsFriendByName(const char* c_szName) const;
	bool IsBlockByName(const char* c_szName) const;
	void Destroy();											// list 0, the blocked names and the handler stay

	void      SetMessengerHandler(PyObject* poHandler);	// borrowed; null or None drops it
	PyObject* GetMessengerHandler() const { return m_kHandler.Get(); }

	// What the tests and the module read.
	const std::set<std::string>&            GetFriends() const      { return m_kFriends; }
	const std::set<std::string>&            GetList0() const        { return m_kList0; }
	const std::set<std::string>&            GetBlocked() const      { return m_kBlocked; }
	const std::map<std::string, uint8_t>&   GetGuildMembers() const { return m_kGuildMembers; }

private:
	// False, with a line naming the operation, for a null name or one above NAME_MAX_LEN.
	static bool __IsValidName(const char* c_szOperation, const char* c_szName);
	void __OnLogin(int iList, const char* c_szName);
	void __OnLogout(int iList, const char* c_szName);
	void __OnRemoveList(int iList, const char* c_szName);
	void __SetGuildMember(const char* c_szName, uint8_t byOnline);
	// The handler's method, when a handler is held; the arguments are built only then.
	template <typename... TArgs>
	void __Call(const char* c_szMethod, const char* c_szFormat, TArgs... args);

	std::set<std::string>          m_kFriends;
	std::set<std::string>          m_kList0;
	std::set<std::string>          m_kBlocked;
	std::map<std::string, uint8_t> m_kGuildMembers;	// name -> 1 online, 0 offline
	CScriptObjectRef               m_kHandler;
};
