#!/usr/bin/python3
"""Compares the colour library's dumps (bench_colour_crosscheck) with
colorspacious (Debian's python3-colorspacious) for CIELAB, LCh, xyY,
CIECAM02 and delta E*ab, with CIELUV and CIE94 written out here from the CIE
formulas, the spectral integration with the same tables summed
independently and with the CIE 1931 2 degree observer and CIE D50 at 5 nm
(Debian's colord-data), and the black-body and daylight whites with Planck's
law and the CIE daylight formula on that observer.

Run with Debian's interpreter: /usr/bin/python3 crosscheck.py <dump folder>
"""
import sys

import numpy as np
import colorspacious as cs
import colorspacious.ciecam02 as cam

W = np.array([96.42, 100.0, 82.49])
CIE_FOLDER = "/usr/share/colord"


def report(what, diff, note=""):
    diff = np.asarray(diff)
    worst = np.nanmax(diff) if diff.size else float("nan")
    print(f"  {what:<52} {worst:.3g}  (n = {np.count_nonzero(~np.isnan(diff))}){note}")
    return worst


def hue_diff(a, b):
    d = np.abs(a - b) % 360
    return np.minimum(d, 360 - d)


def luv_forward(xyz, white):
    """CIELUV after CIE 15 (exact constants)."""
    X, Y, Z = xyz[:, 0], xyz[:, 1], xyz[:, 2]
    d = X + 15 * Y + 3 * Z
    dw = white[0] + 15 * white[1] + 3 * white[2]
    uw, vw = 4 * white[0] / dw, 9 * white[1] / dw
    y = Y / white[1]
    L = np.where(y > (6 / 29) ** 3, 116 * np.cbrt(y) - 16, (29 / 3) ** 3 * y)
    with np.errstate(divide="ignore", invalid="ignore"):
        u = 13 * L * (4 * X / d - uw)
        v = 13 * L * (9 * Y / d - vw)
    return np.stack([L, u, v], axis=1)


def luv_inverse(luv, white):
    L, u, v = luv[:, 0], luv[:, 1], luv[:, 2]
    dw = white[0] + 15 * white[1] + 3 * white[2]
    uw, vw = 4 * white[0] / dw, 9 * white[1] / dw
    Y = white[1] * np.where(L > 8, ((L + 16) / 116) ** 3, L / (29 / 3) ** 3)
    up = u / (13 * L) + uw
    vp = v / (13 * L) + vw
    X = Y * 9 * up / (4 * vp)
    Z = Y * (12 - 3 * up - 20 * vp) / (4 * vp)
    return np.stack([X, Y, Z], axis=1)


def ciecam02_complete_adaptation():
    """colorspacious's model for the library's default conditions, with the
    degree of adaptation set to 1 as the library uses it."""
    vc = cs.CIECAM02Space(W, 20, 31.83)
    vc.D = 1.0
    vc.D_RGB = vc.D * vc.XYZ100_w[1] / vc.RGB_w + 1 - vc.D
    vc.RGB_wc = vc.D_RGB * vc.RGB_w
    vc.RGBprime_w = np.dot(cam.M_HPE_M_CAT02_inv, vc.RGB_wc)
    tmp = ((vc.F_L * vc.RGBprime_w) / 100) ** 0.42
    vc.RGBprime_aw = 400 * (tmp / (tmp + 27.13)) + 0.1
    vc.A_w = (np.dot([2, 1, 1.0 / 20], vc.RGBprime_aw) - 0.305) * vc.N_bb
    return vc


def read_cgats_numbers(path):
    rows, inside = [], False
    with open(path) as f:
        for line in f:
            word = line.strip()
            if word == "BEGIN_DATA":
                inside = True
            elif word == "END_DATA":
                inside = False
            elif inside and word:
                rows.append([float(v) for v in word.split()])
    return np.array(rows)


def check_colours(folder):
    c = np.loadtxt(f"{folder}/colours.txt")
    xyz, lab, lch, luv, lchu, yxy, jmh = (c[:, 3 * k:3 * k + 3] for k in range(7))
    chroma = c[:, 21]
    lab_in, xyz_from_lab = c[:, 28:31], c[:, 31:34]
    luv_in, xyz_from_luv = c[:, 34:37], c[:, 37:40]
    print(f"colorspacious {cs.__version__ if hasattr(cs, '__version__') else ''}, {len(c)} colours"
          " (largest absolute differences):")
    report("XYZ -> Lab (L, a, b)", np.abs(cs.cspace_convert(xyz, "XYZ100", {"name": "CIELab", "XYZ100_w": W}) - lab).max(1))
    ref = cs.cspace_convert(lab_in, {"name": "CIELab", "XYZ100_w": W}, "XYZ100")
    report("Lab -> XYZ (X, Y, Z)", np.abs(ref - xyz_from_lab).max(1))
    ref = cs.cspace_convert(lab, {"name": "CIELab", "XYZ100_w": W}, {"name": "CIELCh", "XYZ100_w": W})
    report("Lab -> LCh (L, C, h)", np.maximum(np.abs(ref[:, :2] - lch[:, :2]).max(1), hue_diff(ref[:, 2], lch[:, 2])))
    ref = cs.cspace_convert(xyz, "XYZ100", "xyY100")
    report("XYZ -> Yxy (x, y, Y)", np.abs(ref - yxy[:, [1, 2, 0]]).max(1))

    vc = ciecam02_complete_adaptation()
    rgb_c = vc.D_RGB * (xyz @ cam.M_CAT02.T)
    bent = (rgb_c < 20).any(axis=1)
    ref = vc.XYZ100_to_CIECAM02(xyz, on_negative_A="nan")
    coloured = ref.C > 0.05
    d = np.maximum.reduce([np.abs(ref.J - jmh[:, 0]), np.abs(ref.M - jmh[:, 1]), np.abs(ref.C - chroma),
                           np.where(coloured, hue_diff(ref.h, jmh[:, 2]), 0)])
    print(f"  CIECAM02 default model, D = 1 ({np.count_nonzero(bent)} colours with an adapted response below 20):")
    report("  J, M, C, h where all adapted responses >= 20", np.where(bent, np.nan, d))
    report("  J, M, C, h where one is below 20 (the bend)", np.where(bent, d, np.nan))
    back = vc.CIECAM02_to_XYZ100(J=jmh[:, 0], M=jmh[:, 1], h=jmh[:, 2])
    report("  inverse X, Y, Z where all responses >= 20", np.where(bent, np.nan, np.abs(back - xyz).max(1)))
    # The library's Hunt-Pointer-Estevez-after-CAT02 matrix has its first row
    # scaled to sum to 1 (CIE 159's sums to 1.00001); with that row the two
    # agree to rounding, which shows it is the whole difference.
    cam.M_HPE_M_CAT02_inv = cam.M_HPE_M_CAT02_inv.copy()
    cam.M_HPE_M_CAT02_inv[0] = [0.7409681357753225, 0.2180279443657378, 0.04100391985893977]
    cam.M_CAT02_M_HPE_inv = np.linalg.inv(cam.M_HPE_M_CAT02_inv)
    vc = ciecam02_complete_adaptation()
    ref = vc.XYZ100_to_CIECAM02(xyz, on_negative_A="nan")
    d = np.maximum.reduce([np.abs(ref.J - jmh[:, 0]), np.abs(ref.M - jmh[:, 1]), np.abs(ref.C - chroma),
                           np.where(ref.C > 0.05, hue_diff(ref.h, jmh[:, 2]), 0)])
    report("  the same with the library's first matrix row", np.where(bent, np.nan, d))
    back = vc.CIECAM02_to_XYZ100(J=jmh[:, 0], M=jmh[:, 1], h=jmh[:, 2])
    report("  its inverse X, Y, Z", np.where(bent, np.nan, np.abs(back - xyz).max(1)))

    print("CIELUV written from the CIE formulas:")
    report("XYZ -> Luv (L, u, v)", np.abs(luv_forward(xyz, W) - luv).max(1))
    ref = luv_forward(xyz, W)
    ref_c = np.hypot(ref[:, 1], ref[:, 2])
    ref_h = np.degrees(np.arctan2(ref[:, 2], ref[:, 1])) % 360
    report("XYZ -> LChu (C, h)", np.maximum(np.abs(ref_c - lchu[:, 1]), np.where(ref_c > 0.05, hue_diff(ref_h, lchu[:, 2]), 0)))
    ref = luv_inverse(luv_in, W)
    # The library answers L below 0.1 with X = 0 and keeps Z from going
    # negative; the plain formula does neither.
    limited = (luv_in[:, 0] < 0.1) | (ref[:, 2] < 0)
    d = np.abs(ref - xyz_from_luv).max(1)
    report("Luv -> XYZ (X, Y, Z)", np.where(limited, np.nan, d))
    report("Luv -> XYZ where L < 0.1 or Z < 0 (limited)", np.where(limited, d, np.nan))


def check_spectra(folder):
    tables = np.loadtxt(f"{folder}/tables.txt")
    d50, wx, wy, wz = tables
    s = np.loadtxt(f"{folder}/spectra.txt")
    r, xyz_d50 = s[:, :36], s[:, 36:39]
    print(f"Spectral integration, {len(s)} random smooth reflectances (largest absolute differences, Y = 100):")
    k = 100 / np.sum(wy * d50)
    ref = k * np.stack([r @ (wx * d50), r @ (wy * d50), r @ (wz * d50)], axis=1)
    report("library's tables summed here", np.abs(ref - xyz_d50).max(1))

    cmf = read_cgats_numbers(f"{CIE_FOLDER}/cmf/CIE1931-2deg-XYZ.cmf")  # 360..830 nm, 5 nm
    spd = read_cgats_numbers(f"{CIE_FOLDER}/illuminant/CIE-D50.sp")[0]  # 380..780 nm, 5 nm
    nm = np.arange(380, 781, 5)
    xbar, ybar, zbar = (cmf[i][4:4 + len(nm)] for i in range(3))
    bands = np.arange(380, 731, 10)
    r5 = np.array([np.interp(nm, bands, row) for row in r])  # held flat beyond 730 nm
    k = 100 / np.sum(spd * ybar)
    ref = k * np.stack([r5 @ (spd * xbar), r5 @ (spd * ybar), r5 @ (spd * zbar)], axis=1)
    worst = report("CIE 1931 2 degree and CIE D50 at 5 nm", np.abs(ref - xyz_d50).max(1))
    white = k * np.array([np.sum(spd * xbar), np.sum(spd * ybar), np.sum(spd * zbar)])
    print(f"    (white of D50: CIE tables {white.round(4)}, library {np.round(100 * np.array([np.sum(wx * d50), np.sum(wy * d50), np.sum(wz * d50)]) / np.sum(wy * d50), 4)})")
    lab_ours = cs.cspace_convert(xyz_d50, "XYZ100", {"name": "CIELab", "XYZ100_w": W})
    lab_ref = cs.cspace_convert(ref, "XYZ100", {"name": "CIELab", "XYZ100_w": white})
    report("  the same as CIELAB (each against its own white)", np.linalg.norm(lab_ours - lab_ref, axis=1))
    return worst


def cie94(lab1, lab2):
    """CIE 116 (1995) with kL = kC = kH = 1; the first colour is the reference."""
    c1 = np.hypot(lab1[:, 1], lab1[:, 2])
    c2 = np.hypot(lab2[:, 1], lab2[:, 2])
    de2 = np.sum((lab1 - lab2) ** 2, axis=1)
    dl2 = (lab1[:, 0] - lab2[:, 0]) ** 2
    dc2 = (c1 - c2) ** 2
    dh2 = np.maximum(de2 - dl2 - dc2, 0)
    return np.sqrt(dl2 + dc2 / (1 + 0.045 * c1) ** 2 + dh2 / (1 + 0.015 * c1) ** 2)


def check_differences(folder):
    d = np.loadtxt(f"{folder}/differences.txt")
    lab1, lab2, ours = d[:, 0:3], d[:, 3:6], d[:, 6:10]
    print(f"Colour differences, {len(d)} random CIELAB pairs (largest absolute differences):")
    space = {"name": "CIELab", "XYZ100_w": W}
    report("delta E*ab (colorspacious deltaE in CIELab)", np.abs(cs.deltaE(lab1, lab2, input_space=space, uniform_space=space) - ours[:, 0]))
    report("CIE94 written from CIE 116", np.abs(cie94(lab1, lab2) - ours[:, 1]))
    swapped = np.abs(cie94(lab2, lab1) - ours[:, 1])
    print(f"    (with the colours swapped the formula differs by up to {np.max(swapped):.3g}: the reference matters)")


def planck_white(kelvin, nm, xbar, ybar, zbar):
    """Planck's law (c2 = 1.4388e-2 m K, ITS-90) on the CIE observer at 5 nm, Y = 100."""
    lam = nm * 1e-9
    m = 1 / (lam ** 5 * np.expm1(1.4388e-2 / (lam * kelvin)))
    xyz = np.array([np.sum(m * xbar), np.sum(m * ybar), np.sum(m * zbar)])
    return 100 * xyz / xyz[1]


def daylight_xy(kelvin):
    """Chromaticity of the CIE daylight phase at a correlated colour temperature."""
    t = np.asarray(kelvin, dtype=float)
    x = np.where(t <= 7000, -4.6070e9 / t ** 3 + 2.9678e6 / t ** 2 + 0.09911e3 / t + 0.244063,
                 -2.0064e9 / t ** 3 + 1.9018e6 / t ** 2 + 0.24748e3 / t + 0.237040)
    return x, -3.000 * x ** 2 + 2.870 * x - 0.275


def check_temperatures(folder):
    t = np.loadtxt(f"{folder}/temperatures.txt")
    kelvin, planck, white = t[:, 0], t[:, 1:4], t[:, 4:7]
    cmf = read_cgats_numbers(f"{CIE_FOLDER}/cmf/CIE1931-2deg-XYZ.cmf")  # 360..830 nm, 5 nm
    nm = np.arange(360, 831, 5)
    xbar, ybar, zbar = (cmf[i][:len(nm)] for i in range(3))

    def xy(v):
        return v[:, :2] / np.sum(v, axis=1, keepdims=True)

    ref = np.array([planck_white(k, nm, xbar, ybar, zbar) for k in kelvin])
    print(f"Colour temperature, {len(t)} temperatures 1000..25000 K (largest absolute differences):")
    report("black-body white x, y (Planck on the CIE observer, 360..830 nm)", np.abs(xy(planck) - xy(ref)).max(1))
    at = kelvin[np.argmax(np.abs(xy(planck) - xy(ref)).max(1))]
    print(f"    (largest at {at:.0f} K; the library integrates 380..730 nm in 10 nm bands)")
    day = kelvin >= 4000
    x, y = daylight_xy(kelvin[day])
    d = np.maximum(np.abs(xy(white[day])[:, 0] - x), np.abs(xy(white[day])[:, 1] - y))
    report("daylight white x, y (CIE daylight chromaticity formula)", d)
    print(f"    (largest at {kelvin[day][np.argmax(d)]:.0f} K; the library's factors M1, M2 carry three decimals)")


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: crosscheck.py <dump folder>")
    check_colours(sys.argv[1])
    check_spectra(sys.argv[1])
    check_differences(sys.argv[1])
    check_temperatures(sys.argv[1])


if __name__ == "__main__":
    main()
