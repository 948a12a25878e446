// Vertex layouts: attribute offsets, component counts and types, and a hash to compare them.
#include "platform/gfx/bgfx.h"

#include <cstring>

namespace bgfx
{
	namespace
	{
		const uint8_t s_abyTypeSize[AttribType::Count] = {1, 4, 2, 2, 4};	// Uint10 packs 3 in 4 bytes
	}

	VertexLayout::VertexLayout()
		: m_hash(0), m_stride(0)
	{
		std::memset(m_offset, 0, sizeof(m_offset));
		// Filling with 0xFF makes each entry UINT16_MAX, the value has() reads as absent; add()
		// packs at most nine bits, so it can't produce it.
		std::memset(m_attributes, 0xFF, sizeof(m_attributes));
	}

	VertexLayout& VertexLayout::begin(RendererType::Enum)
	{
		m_hash = 0;
		m_stride = 0;
		std::memset(m_offset, 0, sizeof(m_offset));
		std::memset(m_attributes, 0xFF, sizeof(m_attributes));
		return *this;
	}

	void VertexLayout::end()
	{
		// FNV-1a over the attributes, offsets and stride.
		uint32_t h = 2166136261u;
		auto mix = [&h](const void* p, size_t n) {
			const uint8_t* b = static_cast<const uint8_t*>(p);
			for (size_t i = 0; i < n; ++i)
				h = (h ^ b[i]) * 16777619u;
		};
		mix(m_attributes, sizeof(m_attributes));
		mix(m_offset, sizeof(m_offset));
		mix(&m_stride, sizeof(m_stride));
		// Zero is kept for a layout that end() hasn't hashed yet, as the constructor and begin()
		// leave it.
		m_hash = h ? h : 1;
	}

	VertexLayout& VertexLayout::add(Attrib::Enum attrib, uint8_t num, AttribType::Enum type, bool normalized, bool asInt)
	{
		if (attrib >= Attrib::Count || type >= AttribType::Count || num < 1 || num > 4)
			return *this;
		// Bits 0-1 hold the count minus one, 3-5 the type, 7 normalized, 8 asInt: three floats
		// give 2 | 4 << 3 = 0x22.
		m_attributes[attrib] = uint16_t((num - 1) | (type << 3) | (normalized ? 0x80 : 0) | (asInt ? 0x100 : 0));
		m_offset[attrib] = m_stride;
		// No alignment is added: three floats then four Uint8 land at offsets 0 and 12, stride 16.
		m_stride = uint16_t(m_stride + (type == AttribType::Uint10 ? 4 : s_abyTypeSize[type] * num));
		return *this;
	}

	VertexLayout& VertexLayout::skip(uint8_t num)
	{
		m_stride = uint16_t(m_stride + num);
		return *this;
	}

	// Check has() first: an absent entry unpacks to four components of type 7, which is beyond
	// AttribType::Count.
	void VertexLayout::decode(Attrib::Enum attrib, uint8_t& num, AttribType::Enum& type, bool& normalized, bool& asInt) const
	{
		uint16_t v = m_attributes[attrib];
		num = uint8_t((v & 3) + 1);
		type = AttribType::Enum((v >> 3) & 7);
		normalized = (v & 0x80) != 0;
		asInt = (v & 0x100) != 0;
	}
}
