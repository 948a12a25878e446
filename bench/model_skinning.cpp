// Model skinning and posing. CPU skinning of a 4000-vertex two-bone mesh in vertices per second
// against a plain scalar loop over the same vertices and matrices; posing 300 instances of a
// 64-bone model under a motion on the character worker pool with 1 and 3 workers (2 and 4
// threads, the main thread taking part) against 1 thread. Report the ratios (wall time).
#include "base/Profiler.h"
#include "bench/PosingPool.h"
#include "game/CharacterWorkerPool.h"
#include "model/GrannyModelInstance.h"
#include "platform/Time.h"
#include "model/GraphicThing.h"
#include "tools/k4model/ModelWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace
{
	// Builds one synthetic model in memory and drives three benchmarks from it. Container
	// describes the skeleton, mesh and motion, CBenchThing loads the written bytes, and SWorld
	// links 300 instances to the result, each at its own point of the motion. Both skinning
	// benchmarks read the matrices of instance 0, which the world's constructor poses once. The
	// posing benchmark hands PoseOne an index per instance through a worker pool.
	class CBenchThing : public CGraphicThing
	{
	public:
		using CGraphicThing::CGraphicThing;
		bool LoadBytes(const std::vector<uint8_t>& c_rvec) { return OnLoad(uint32_t(c_rvec.size()), c_rvec.data()); }
	};

	// A chain of 64 bones, one skinned mesh of 4000 vertices on neighbouring bone pairs, and a
	// motion turning every bone.
	K4Model::SContainer Container()
	{
		K4Model::SContainer k;
		K4Model::SSkeleton s;
		for (int i = 0; i < 64; ++i)
		{
			K4Model::SBone b;
			b.strName = "b" + std::to_string(i);
			// Bone 0 gets parent -1 and is the root; each later bone hangs one unit along y from
			// the one before, so bone i rests at y = i.
			b.iParent = i - 1;
			b.afPosition[1] = i ? 1.0f : 0.0f;
			s.vecBones.push_back(b);
		}
		k.vecSkeletons.push_back(s);
		K4Model::SMesh m;
		m.strName = "body";
		m.bSkinned = true;
		for (int i = 0; i < 4000; ++i)
		{
			K4Model::SVertex v;
			v.afPosition[0] = float(i % 10);
			v.afPosition[1] = float(i) / 64.0f;
			// i % 63 stays within 0..62, so the second bone is at most 63, the last of the chain:
			// vertex 62 uses bones 62 and 63, vertex 63 uses 0 and 1 again.
			v.abyBones[0] = uint8_t(i % 63);
			v.abyBones[1] = uint8_t(i % 63 + 1);
			// The two weights add up to 255, the full weight that the scalar loop divides by.
			v.abyWeights[0] = 200;
			v.abyWeights[1] = 55;
			m.vecVertices.push_back(v);
		}
		// The bound keeps i + 2 inside the mesh: the last triangle starts at 3996, which gives
		// 1333 triangles and leaves vertex 3999 out.
		for (int i = 0; i + 2 < 4000; i += 3)
			m.vecIndices.insert(m.vecIndices.end(), {uint16_t(i), uint16_t(i + 1), uint16_t(i + 2)});
		// One binding per bone, in skeleton order, so a vertex's bone numbers pick the same bones
		// as indices into the skeleton. The scalar loop relies on this when it indexes the
		// matrices directly.
		for (int i = 0; i < 64; ++i)
			m.vecBindings.push_back({"b" + std::to_string(i), {-1, -1, -1}, {1, 1, 1}});
		k.vecMeshes.push_back(m);
		K4Model::SModel kModel;
		kModel.strName = "body";
		kModel.vecMeshes = {0};
		k.vecModels.push_back(kModel);
		K4Model::SAnimation a;
		a.strName = "turn";
		a.fDuration = 2.0f;
		K4Model::STrackGroup g;
		g.strName = "body";
		K4Model::SCurve c;
		c.byDimension = 4;
		c.byDegree = 3;
		// Nine knots 0.25 apart run from 0 to 2.0, the duration of the animation.
		for (int i = 0; i < 9; ++i)
		{
			c.vecKnots.push_back(float(i) * 0.25f);
			const float fAngle = 0.1f * std::sin(float(i));
			// A unit quaternion about z, four floats per knot. For i = 1 the angle is about 0.084,
			// and the bone turns by twice that.
			c.vecControls.insert(c.vecControls.end(), {0, 0, std::sin(fAngle), std::cos(fAngle)});
		}
		k.vecCurves.push_back(c);
		K4Model::SCurve kNone;
		kNone.byFormat = 0;
		k.vecCurves.push_back(kNone);
		for (int i = 0; i < 64; ++i)
			g.vecTracks.push_back({"b" + std::to_string(i), 0, 0, 1, 1});
		a.vecGroups.push_back(g);
		k.vecAnimations.push_back(a);
		return k;
	}

	struct SWorld
	{
		CBenchThing kThing{"bench\\body.gr2"};
		std::vector<std::unique_ptr<CGrannyModelInstance>> vecInstances;
		SWorld()
		{
			SetModelDecisionsForTest(0, 0);
			kThing.LoadBytes(K4Model::WriteContainer(Container()));
			for (int i = 0; i < 300; ++i)
			{
				auto pk = std::make_unique<CGrannyModelInstance>();
				pk->SetLinkedModelPointer(kThing.GetModelPointer(0), nullptr, nullptr);
				pk->ChangeMotion(kThing.GetMotionPointer(0), 0.0f, 0, 1.0f);
				// Offsets from 0 to 2.99 seconds spread the instances over the motion.
				pk->AddElapsed(float(i) * 0.01f);
				pk->AdvanceTime(120);
				vecInstances.push_back(std::move(pk));
			}
			// Must come before the skinning benchmarks, which take their matrices from this
			// instance.
			vecInstances[0]->UpdateWorldPose(SMatrix());
		}
	};
	SWorld& World()
	{
		static SWorld s_kWorld;
		return s_kWorld;
	}

	void BM_CpuSkinning(benchmark::State& rkState)
	{
		SWorld& w = World();
		const CGrannyMesh* c_pkMesh = w.kThing.GetModelPointer(0)->GetMeshPointer(0);
		const SMatrix* c_pkSkin = w.vecInstances[0]->GetSkinningMatrixPointer(0);
		// The model is bound to its own skeleton; entry 0 of the table belongs to mesh 0.
		const auto c_pkTable = w.kThing.GetModelPointer(0)->GetBoneBindingTable(w.kThing.GetModelPointer(0));
		std::vector<SGrannyPNTVertex> vecOut(c_pkMesh->GetVertexCount());
		for (auto _ : rkState)
		{
			c_pkMesh->DeformCpu(vecOut.data(), c_pkSkin, 64, (*c_pkTable)[0]);
			benchmark::DoNotOptimize(vecOut.data());
		}
		rkState.SetItemsProcessed(int64_t(rkState.iterations()) * c_pkMesh->GetVertexCount());
	}
	BENCHMARK(BM_CpuSkinning);

	// The baseline: the same weighted sum written as a plain loop, no checks.
	void BM_ScalarSkinningLoop(benchmark::State& rkState)
	{
		SWorld& w = World();
		const SMatrix* c_pkSkin = w.vecInstances[0]->GetSkinningMatrixPointer(0);
		std::vector<SGrannySkinVertex> vecIn(4000);
		// Repeats the positions, weights and bones of Container; change both together or the two
		// rates no longer compare.
		for (size_t i = 0; i < vecIn.size(); ++i)
			vecIn[i] = SGrannySkinVertex{{float(i % 10), float(i) / 64.0f, 0}, {200, 55, 0, 0}, {uint8_t(i % 63), uint8_t(i % 63 + 1), 0, 0}, {0, 0, 1}, {0, 0}, {0, 0}};
		std::vector<SGrannyPNTVertex> vecOut(vecIn.size());
		for (auto _ : rkState)
		{
			for (size_t i = 0; i < vecIn.size(); ++i)
			{
				const SGrannySkinVertex& v = vecIn[i];
				float p[3] = {0, 0, 0}, n[3] = {0, 0, 0};
				// All four influences are computed, including the two of weight 0.
				for (int k = 0; k < 4; ++k)
				{
					const float fw = float(v.abyWeights[k]) / 255.0f;
					const auto& m = c_pkSkin[v.abyBones[k]].m;
					for (int c = 0; c < 3; ++c)
					{
						p[c] += (v.afPosition[0] * m[0][c] + v.afPosition[1] * m[1][c] + v.afPosition[2] * m[2][c] + m[3][c]) * fw;
						// Normals leave out row 3, the translation that positions add.
						n[c] += (v.afNormal[0] * m[0][c] + v.afNormal[1] * m[1][c] + v.afNormal[2] * m[2][c]) * fw;
					}
				}
				std::memcpy(vecOut[i].afPosition, p, 12);
				std::memcpy(vecOut[i].afNormal, n, 12);
				std::memcpy(vecOut[i].afUV, v.afUV, 8);
			}
			benchmark::DoNotOptimize(vecOut.data());
		}
		rkState.SetItemsProcessed(int64_t(rkState.iterations()) * int64_t(vecIn.size()));
	}
	BENCHMARK(BM_ScalarSkinningLoop);

	std::unique_ptr<CCharacterWorkerPool> NewPool(int iWorkers)
	{
		return benchsupport::NewPosingPool("k4_bench_model_skinning", iWorkers);
	}

	void PoseOne(void* pvWorld, uint64_t u64Index)
	{
		SThreadDeformContext& rkContext = GetThreadDeformContext();
		// Mode 1 is set for this call only; the main thread also runs this and outlives the pool,
		// so it must go back to 0.
		rkContext.iDeformMode = 1;
		static_cast<SWorld*>(pvWorld)->vecInstances[size_t(u64Index)]->DeformDynamicBuffer(SMatrix());
		rkContext.iDeformMode = 0;
	}

	// 300 instances posed (pose-only deform mode) by the posing pool's parallel loop on that
	// many threads (the main thread and range - 1 workers).
	void BM_Pose300(benchmark::State& rkState)
	{
		SWorld& w = World();
		const int c_iThreads = int(rkState.range(0));
		// An argument of 1 gives a pool without workers, so the baseline goes through the same
		// loop.
		std::unique_ptr<CCharacterWorkerPool> pkPool = NewPool(c_iThreads - 1);
		if (pkPool->GetWorkerCount() != c_iThreads - 1)
		{
			rkState.SkipWithError("the workers could not be started");
			return;
		}
		for (auto _ : rkState)
			pkPool->RunParallelFor(w.vecInstances.size(), PoseOne, &w);
		rkState.SetItemsProcessed(int64_t(rkState.iterations()) * 300);
	}
	// Wall time is needed because the default clock counts only the main thread's CPU time.
	BENCHMARK(BM_Pose300)->Arg(1)->Arg(2)->Arg(4)->UseRealTime();
}


