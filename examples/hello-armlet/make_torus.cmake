# Writes the example's model, a torus with texture coordinates, as the kind
# of file an ordinary 3D tool exports: OUT/Torus.obj and its material file
# OUT/Torus.mtl, whose texture is art/checker.png. meshconv turns it into the
# mesh file the armlet loads. Integer arithmetic only: cosines and sines are
# tabled in thousandths.
#   cmake -DOUT=dir -P make_torus.cmake
set(major 16)  # steps around the ring
set(minor 8)   # steps around the tube
# cos, sin of k * 22.5 degrees, k = 0..15, in thousandths
set(cos16 1000 924 707 383 0 -383 -707 -924 -1000 -924 -707 -383 0 383 707 924)
set(sin16 0 383 707 924 1000 924 707 383 0 -383 -707 -924 -1000 -924 -707 -383)
set(ring 2000)  # ring radius and tube radius, in model units
set(tube 800)

# A fraction num/den as a decimal with four places (0 <= num <= den).
function(fraction num den out)
  math(EXPR t "${num} * 10000 / ${den}")
  math(EXPR whole "${t} / 10000")
  math(EXPR part "${t} % 10000 + 10000")
  string(SUBSTRING "${part}" 1 4 part)
  set(${out} "${whole}.${part}" PARENT_SCOPE)
endfunction()

set(obj "# Torus: ${major} x ${minor} quads, made by make_torus.cmake\nmtllib Torus.mtl\no Torus\n")
# Vertices: (major + 1) x (minor + 1), the first ring and the first tube
# circle repeated so that the texture wraps without a jump.
foreach(i RANGE ${major})
  math(EXPR iu "${i} % ${major}")
  list(GET cos16 ${iu} cu)
  list(GET sin16 ${iu} su)
  foreach(j RANGE ${minor})
    math(EXPR jv "(${j} % ${minor}) * 2")
    list(GET cos16 ${jv} cv)
    list(GET sin16 ${jv} sv)
    math(EXPR r "${ring} + ${tube} * ${cv} / 1000")
    math(EXPR x "${r} * ${cu} / 1000")
    math(EXPR y "${tube} * ${sv} / 1000")
    math(EXPR z "${r} * ${su} / 1000")
    string(APPEND obj "v ${x} ${y} ${z}\n")
  endforeach()
endforeach()
foreach(i RANGE ${major})
  fraction(${i} ${major} u)
  foreach(j RANGE ${minor})
    fraction(${j} ${minor} v)
    string(APPEND obj "vt ${u} ${v}\n")
  endforeach()
endforeach()
string(APPEND obj "usemtl Checker\n")
# Two triangles per quad, counter-clockwise seen from outside.
math(EXPR last_i "${major} - 1")
math(EXPR last_j "${minor} - 1")
math(EXPR stride "${minor} + 1")
foreach(i RANGE ${last_i})
  foreach(j RANGE ${last_j})
    math(EXPR a "${i} * ${stride} + ${j} + 1")
    math(EXPR b "${a} + ${stride}")
    math(EXPR c "${b} + 1")
    math(EXPR d "${a} + 1")
    string(APPEND obj "f ${a}/${a} ${d}/${d} ${c}/${c}\nf ${a}/${a} ${c}/${c} ${b}/${b}\n")
  endforeach()
endforeach()

file(WRITE ${OUT}/Torus.obj "${obj}")
file(WRITE ${OUT}/Torus.mtl "newmtl Checker\nKd 1 1 1\nmap_Kd checker.png\n")
