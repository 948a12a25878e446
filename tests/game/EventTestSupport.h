#pragma once
// What the dialog engine's tests share: the error lines written while an object lives.
#include <gtest/gtest.h>

#include <string>

class CErrorCapture
{
public:
	CErrorCapture() { ::testing::internal::CaptureStderr(); }
	~CErrorCapture() { Text(); }
	CErrorCapture(const CErrorCapture&)            = delete;
	CErrorCapture& operator=(const CErrorCapture&) = delete;

	// Every line so far; the capture ends at the first call.
	const std::string& Text()
	{
		if (!m_bDone)
		{
			m_strText = ::testing::internal::GetCapturedStderr();
			m_bDone   = true;
		}
		return m_strText;
	}

private:
	std::string m_strText;
	bool        m_bDone = false;
};
