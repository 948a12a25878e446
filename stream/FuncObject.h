#pragma once
// An object pointer and a member-function pointer: the game stream's phase receive and leave
// functions. Calling an empty one does nothing and answers the result type's default.
#include <functional>
#include <type_traits>

template <typename TObject, typename TMember>
class CFuncObject
{
public:
	void Set(TObject* pkObject, TMember pfnMember) { m_pkObject = pkObject; m_pfnMember = pfnMember; }
	void Clear()                                   { m_pkObject = nullptr; m_pfnMember = nullptr; }
	bool IsEmpty() const                           { return !m_pkObject || !m_pfnMember; }

	template <typename... TArgs>
	std::invoke_result_t<TMember, TObject*, TArgs...> Run(TArgs&&... args)
	{
		if (IsEmpty())
			return std::invoke_result_t<TMember, TObject*, TArgs...>();
		return std::invoke(m_pfnMember, m_pkObject, std::forward<TArgs>(args)...);
	}

private:
	TObject* m_pkObject  = nullptr;
	TMember  m_pfnMember = nullptr;
};
