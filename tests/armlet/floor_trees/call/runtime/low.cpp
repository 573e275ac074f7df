// The ground floor calls up into the engine floor (declared by hand, so no
// include gives it away): the floor check refuses it.
namespace tessalo {
int High(int x);
int Low(int x) { return High(x) + 1; }
}  // namespace tessalo
