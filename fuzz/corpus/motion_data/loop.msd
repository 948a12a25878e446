ScriptType MotionData

MotionFileName "wait.msa"
MotionDuration 2.000000

Group LoopData
{
    LoopStartTime 0.500000
    LoopEndTime 1.500000
}
