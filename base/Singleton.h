#pragma once
// The one-instance templates. The constructor publishes the object, the destructor withdraws it;
// nothing tests for an existing instance (owners create each singleton exactly once). Where two
// live at once, the newer is published and the older is published again when the newer goes; an
// older one that goes first leaves the newer one's publication alone. The base pointer is stored
// and converted on access, when the derived object is complete.

template <typename T>
class CSingleton
{
public:
	CSingleton() : m_pkOlder(ms_pkSingleton) { ms_pkSingleton = this; }
	virtual ~CSingleton() { Withdraw(this); }

	CSingleton(const CSingleton&)            = delete;
	CSingleton& operator=(const CSingleton&) = delete;

	static T&   Instance()      { return *static_cast<T*>(ms_pkSingleton); }
	static T*   InstancePtr()   { return static_cast<T*>(ms_pkSingleton); }
	static T&   GetSingleton()  { return *static_cast<T*>(ms_pkSingleton); }
	static bool IsInstance()    { return ms_pkSingleton != nullptr; }

private:
	// Takes p out of the chain of published objects, newest first.
	static void Withdraw(CSingleton* p)
	{
		for (CSingleton** ppk = &ms_pkSingleton; *ppk; ppk = &(*ppk)->m_pkOlder)
			if (*ppk == p)
			{
				*ppk = p->m_pkOlder;
				return;
			}
	}

	CSingleton* m_pkOlder;	// the object published before this one, hidden while this one lives
	static inline CSingleton* ms_pkSingleton = nullptr;
};

// The same for an abstract interface I: I derives from TAbstractSingleton<I>, and lower
// subsystems reach the one implementation through I only. An interface that answers for a
// missing implementation names a stand-in S: a class of I built with the SStandIn tag, which
// is never published, so InstanceOr<S>() gives the published object, else the one S.
template <typename I>
class TAbstractSingleton
{
public:
	struct SStandIn {};

	TAbstractSingleton() : m_pkOlder(ms_pkSingleton) { ms_pkSingleton = this; }
	virtual ~TAbstractSingleton() { Withdraw(this); }

	TAbstractSingleton(const TAbstractSingleton&)            = delete;
	TAbstractSingleton& operator=(const TAbstractSingleton&) = delete;

	static I&   Instance()      { return *static_cast<I*>(ms_pkSingleton); }
	static I*   InstancePtr()   { return static_cast<I*>(ms_pkSingleton); }
	static I&   GetSingleton()  { return *static_cast<I*>(ms_pkSingleton); }
	static bool IsInstance()    { return ms_pkSingleton != nullptr; }

	// The published implementation, else the process's one stand-in S (built on first use).
	template <typename S>
	static I& InstanceOr()
	{
		if (ms_pkSingleton)
			return Instance();
		static S s_kStandIn{SStandIn()};
		return s_kStandIn;
	}

protected:
	explicit TAbstractSingleton(SStandIn) : m_pkOlder(nullptr) {}	// a stand-in: answers, never published

private:
	// Takes p out of the chain of published objects, newest first.
	static void Withdraw(TAbstractSingleton* p)
	{
		for (TAbstractSingleton** ppk = &ms_pkSingleton; *ppk; ppk = &(*ppk)->m_pkOlder)
			if (*ppk == p)
			{
				*ppk = p->m_pkOlder;
				return;
			}
	}

	TAbstractSingleton* m_pkOlder;	// the object published before this one, hidden while this one lives
	static inline TAbstractSingleton* ms_pkSingleton = nullptr;
};
